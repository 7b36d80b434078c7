#!/usr/bin/env bash
# One whole game of 20 rounds replayed under valgrind's memcheck: every shot
# fired at the default aim, a key after each exchange, "n" after rounds 1 to
# 19, "k" on the game's end screen. Seed 2 is one where the computer never
# hits the player's cannon, so all 20 rounds are played. Any memory error or
# any block definitely lost fails the run (exit 99). That the game's end
# screen after round 20 is reached is seen in the trace of the same game
# played without valgrind (writing the trace would take most of the time
# under it); the run under valgrind must show that screen's very picture.
#     replay_game.sh REPLAY_TOOL
set -euo pipefail
replay="$(realpath "$1")"
command -v valgrind >/dev/null || { echo "skipped: valgrind is not installed"; exit 77; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
keys="xsa"
for _ in $(seq 19); do keys+="<space>x<space>xn"; done
keys+="<space>x<space>x<shot:game_end>k"
mkdir "$dir/plain" "$dir/memcheck"
(cd "$dir/plain" && "$replay" --seed 2 --keys "$keys" --shots . --trace trace.jsonl >out.txt) ||
  { echo "FAILED: the game without valgrind ended with $?"; exit 1; }
grep -q "KONIEC GRY" "$dir/plain/trace.jsonl" || { echo "FAILED: the game's end screen after round 20 was not reached"; exit 1; }
status=0
(cd "$dir/memcheck" && valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
  "$replay" --seed 2 --keys "$keys" --shots . >out.txt) || status=$?
if [ "$status" -ne 0 ]; then echo "FAILED: exit $status"; exit 1; fi
grep -q "DZIĘKUJĘ ZA GRĘ" "$dir/memcheck/out.txt" || { echo "FAILED: no farewell"; exit 1; }
cmp -s "$dir/plain/game_end.png" "$dir/memcheck/game_end.png" ||
  { echo "FAILED: under valgrind the game's end screen is not the picture it is without valgrind"; exit 1; }
echo passed

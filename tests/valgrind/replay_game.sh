#!/usr/bin/env bash
# One whole game of 20 rounds replayed under valgrind's memcheck: every shot
# fired at the default aim, a key after each exchange, "n" after rounds 1 to
# 19, "k" on the game's end screen. Seed 2 is one where the computer never
# hits the player's cannon, so all 20 rounds are played. Any memory error or
# any block definitely lost fails the run (exit 99).
#     replay_game.sh REPLAY_TOOL
set -euo pipefail
replay="$(realpath "$1")"
command -v valgrind >/dev/null || { echo "skipped: valgrind is not installed"; exit 77; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
keys="xsa"
for _ in $(seq 19); do keys+="<space>x<space>xn"; done
keys+="<space>x<space>xk"
status=0
(cd "$dir" && valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
  "$replay" --seed 2 --keys "$keys" --trace trace.jsonl >out.txt) || status=$?
if [ "$status" -ne 0 ]; then echo "FAILED: exit $status"; exit 1; fi
grep -q "KONIEC GRY" "$dir/trace.jsonl" || { echo "FAILED: the game's end screen after round 20 was not reached"; exit 1; }
grep -q "DZIĘKUJĘ ZA GRĘ" "$dir/out.txt" || { echo "FAILED: no farewell"; exit 1; }
echo passed

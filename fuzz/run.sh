#!/usr/bin/env bash
# Builds the score file fuzzer (libFuzzer, clang 14, with AddressSanitizer and
# UndefinedBehaviorSanitizer over the platform and the game) and runs it for a
# bounded time from the corpus of fuzz/corpus.
#
# Usage: fuzz/run.sh [SECONDS]    (default 30)
# New inputs it finds go to build-fuzz/corpus; a failing input to build-fuzz/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
build="$root/build-fuzz"
cxx=clang++-14
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

# The build generates its fonts with a program of its own, built with the
# same flags: leaks of a run-once generator are no concern.
export ASAN_OPTIONS=detect_leaks=0
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELTRAVONIX_SDL=OFF -DPELTRAVONIX_TESTS=OFF -DPELTRAVONIX_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target game_1_01 >/dev/null
"$cxx" -std=c++20 -g -O1 $flags -fsanitize=fuzzer -I"$root" \
  "$root/fuzz/score_file_fuzz.cpp" "$build/libgame_1_01.a" "$build/platform/libplatform.a" \
  -o "$build/score_file_fuzz"

mkdir -p "$build/corpus"
unset ASAN_OPTIONS
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/score_file_fuzz" -max_total_time="$seconds" -rss_limit_mb=256 -timeout=5 -max_len=8192 \
  -print_final_stats=1 -artifact_prefix="$build/" "$build/corpus" "$root/fuzz/corpus"

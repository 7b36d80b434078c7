#!/usr/bin/env bash
# Builds the fuzzers (libFuzzer, clang 14, with AddressSanitizer and
# UndefinedBehaviorSanitizer over the platform, the game and the headless
# host) and runs each for a bounded time from its committed corpus:
#   score_file  any bytes as wyniki.ini, with a failing write or truncation
#   keyscript   any bytes as a key script
#   game_keys   any bytes as keys typed into the whole program
#   recording   any bytes as a recording: read, written back and read again,
#               and played into the whole program
#
# Usage: fuzz/run.sh [SECONDS [TARGET...]]   each target SECONDS (default 20)
#        fuzz/run.sh --merge [TARGET...]      fold what the runs found into
#                                             fuzz/corpus/TARGET (only inputs
#                                             that add coverage are kept)
# New inputs a run finds go to build-fuzz/corpus/TARGET; a failing input to
# build-fuzz/TARGET-crash-* and the like.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
merge=0
if [[ "${1:-}" == --merge ]]; then
  merge=1
  shift
  seconds=0
else
  seconds="${1:-20}"
  [[ $# -gt 0 ]] && shift
fi
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(score_file keyscript game_keys recording)
build="$root/build-fuzz"
cxx=clang++-14
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

# The build generates its fonts with a program of its own, built with the
# same flags: leaks of a run-once generator are no concern.
export ASAN_OPTIONS=detect_leaks=0
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELTRAVONIX_SDL=OFF -DPELTRAVONIX_TESTS=OFF -DPELTRAVONIX_BENCH=OFF -DPELTRAVONIX_VIDEO=OFF \
  -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target game_1_01 host_headless >/dev/null
libs=("$build/libgame_1_01.a" "$build/host/headless/libhost_headless.a" "$build/libhost_common.a"
  "$build/platform/libplatform.a")
# The score file fuzzer fails the run time's writes and truncations itself.
declare -A extra=([score_file]="-Wl,--wrap=write,--wrap=ftruncate")
for t in "${targets[@]}"; do
  "$cxx" -std=c++20 -g -O1 $flags -fsanitize=fuzzer -I"$root" ${extra[$t]:-} \
    "$root/fuzz/${t}_fuzz.cpp" "${libs[@]}" -o "$build/${t}_fuzz"
done

unset ASAN_OPTIONS
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  if [[ $merge == 1 ]]; then
    "$build/${t}_fuzz" -merge=1 -rss_limit_mb=512 -timeout=10 "$root/fuzz/corpus/$t" "$build/corpus/$t"
  else
    echo "== fuzzing $t for ${seconds} s"
    "$build/${t}_fuzz" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=10 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$build/$t-" "$build/corpus/$t" "$root/fuzz/corpus/$t"
  fi
done

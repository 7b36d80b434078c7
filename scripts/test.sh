#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the tests of a level.
set -euo pipefail
usage="usage: scripts/test.sh [--quick | --soak] [-DOPTION=VALUE...]
Installs the Debian packages that are missing, builds everything into build/
(PELTRAVONIX_BUILD=DIR picks another folder) and runs tests by their level:
  (nothing)  every test but the soak: unit, game, window, web and package
  --quick    the levels that need no real time: unit, game and package
  --soak     the long tests alone (soak)
  -D...      a CMake option for the build, e.g. -DPELTRAVONIX_WERROR=ON
  --help     this text
The build runs as many jobs at once as there are processors (or as
CMAKE_BUILD_PARALLEL_LEVEL says); the tests run two to a processor where they
mostly wait for real time, one where they keep it busy, on as many processors
as there are (or as CTEST_PARALLEL_LEVEL says)."
# The levels are ctest labels; tests/CMakeLists.txt says what each holds.
select=(-LE soak)
cmake_options=()
for arg in "$@"; do
  case "$arg" in
    --help | -h) echo "$usage"; exit 0 ;;
    --quick) select=(-L '^(unit|game|package)$' -LE soak) ;;
    --soak) select=(-L soak) ;;
    -D?*) cmake_options+=("$arg") ;;
    *) echo "scripts/test.sh: unknown argument '$arg'" >&2; echo "$usage" >&2; exit 64 ;;
  esac
done

processors="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
if ! [[ "$processors" =~ ^[1-9][0-9]*$ ]]; then
  echo "scripts/test.sh: CTEST_PARALLEL_LEVEL is '$processors', not a number of processors" >&2
  exit 64
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"
install_missing_packages "${PELTRAVONIX_PACKAGES[@]}"

# The Windows build needs SDL2 for Windows, built once into a cache.
sdl2_windows="$("$root/scripts/windows-sdl2.sh")"
# Every option the suite needs is set each time, so a build folder that
# another command configured otherwise still builds and runs everything; a
# suite that finds no test fails.
build="${PELTRAVONIX_BUILD:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTRAVONIX_SDL=ON -DPELTRAVONIX_REPLAY=ON \
  -DPELTRAVONIX_TESTS=ON -DPELTRAVONIX_BENCH=ON -DPELTRAVONIX_WEB=ON -DPELTRAVONIX_WINDOWS=ON \
  -DPELTRAVONIX_SDL2_WINDOWS="$sdl2_windows" -DPELTRAVONIX_SANITIZE=OFF -DPELTRAVONIX_TSAN=OFF \
  ${cmake_options[@]+"${cmake_options[@]}"}
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# ctest has two slots a processor; a test that keeps one busy takes both
# (tests/CMakeLists.txt says which).
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$((2 * processors))" "${select[@]}"

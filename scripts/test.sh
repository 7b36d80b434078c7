#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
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
  -DPELTRAVONIX_SDL2_WINDOWS="$sdl2_windows" -DPELTRAVONIX_SANITIZE=OFF -DPELTRAVONIX_TSAN=OFF "$@"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"

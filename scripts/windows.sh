#!/usr/bin/env bash
# Builds both editions of the game for 64-bit Windows on this Debian machine
# and packs them, with SDL2.dll, a README and the notices, into
# build-windows/windows/dist/windows/peltravonix-VERSION-windows-x64.zip.
#   scripts/windows.sh
# It installs what is missing (the MinGW-w64 cross compilers among it),
# builds SDL2 for Windows once into a cache (scripts/windows-sdl2.sh), builds
# the tools that the build runs for this machine, and cross-builds the rest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
case "$*" in
  "") ;;
  -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "usage: $0" >&2; exit 64 ;;
esac
source "$root/scripts/packages.sh"
install_missing_packages "${PELTRAVONIX_PLAY_PACKAGES[@]}" "${PELTRAVONIX_WINDOWS_PACKAGES[@]}"
sdl2="$("$root/scripts/windows-sdl2.sh")"

build="${PELTRAVONIX_WINDOWS_BUILD:-$root/build-windows}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELTRAVONIX_SDL=OFF -DPELTRAVONIX_REPLAY=OFF \
  -DPELTRAVONIX_TESTS=OFF -DPELTRAVONIX_BENCH=OFF -DPELTRAVONIX_WEB=OFF -DPELTRAVONIX_WINDOWS=ON \
  -DPELTRAVONIX_SDL2_WINDOWS="$sdl2" >/dev/null
cmake --build "$build" -j"$(nproc)" --target windows >/dev/null

find "$build/windows/dist/windows" -maxdepth 1 -name 'peltravonix-*-windows-x64.zip'

#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window.
#   scripts/play.sh          edition 1.01
#   scripts/play.sh 1.0      edition 1.0
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
edition="${1:-1.01}"
case "$edition" in
  1.0|1.01) ;;
  *) echo "usage: $0 [1.0|1.01]" >&2; exit 64 ;;
esac
source "$root/scripts/packages.sh"
install_missing_packages build-essential cmake pkg-config libsdl2-dev libpng-dev \
  nlohmann-json3-dev libcli11-dev console-setup-linux

build="${PELTRAVONIX_BUILD:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTRAVONIX_TESTS=OFF -DPELTRAVONIX_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "peltravonix-$edition" >/dev/null
exec "$build/host/sdl/peltravonix-$edition"

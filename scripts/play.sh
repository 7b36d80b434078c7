#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window.
#   scripts/play.sh                 edition 1.01
#   scripts/play.sh 1.0             edition 1.0
#   scripts/play.sh [1.0|1.01] OPTION...
#                                   the game's own options go to the game
#                                   (scripts/play.sh 1.01 --help lists them)
# Only the game is built (release flags, in build-play/): no replay tools,
# tests or benchmarks, and none of the packages they need.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
edition=1.01
case "${1:-}" in
  -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  1.0|1.01) edition="$1"; shift ;;
  [0-9]*) echo "$0: no edition '$1' (1.0 or 1.01)" >&2; exit 64 ;;
esac
source "$root/scripts/packages.sh"
install_missing_packages "${PELTRAVONIX_PLAY_PACKAGES[@]}"

build="$root/build-play"
options=(-DCMAKE_BUILD_TYPE=Release -DPELTRAVONIX_REPLAY=OFF -DPELTRAVONIX_TESTS=OFF -DPELTRAVONIX_BENCH=OFF)
if [ -f "$build/CMakeCache.txt" ]; then
  # Built before: only what changed is built again, quietly.
  cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "peltravonix-$edition" >/dev/null
else
  echo "Building PELTRAVONIX $edition in $build (the first time takes a while; later starts are quick)"
  cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "peltravonix-$edition"
fi
exec "$build/host/sdl/peltravonix-$edition" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds the game for the browser (both editions)
# and serves its folder on 127.0.0.1 for a browser on this machine.
#   scripts/web.sh          http://127.0.0.1:8080/
#   scripts/web.sh 8000     http://127.0.0.1:8000/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
case "${1:-}" in
  -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
[ $# -le 1 ] || { echo "usage: $0 [PORT]" >&2; exit 64; }
port="${1:-8080}"
if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "usage: $0 [PORT]   (1-65535, default 8080)" >&2
  exit 64
fi
source "$root/scripts/packages.sh"
install_missing_packages build-essential cmake pkg-config nlohmann-json3-dev libcli11-dev \
  console-setup-linux emscripten nodejs

build="${PELTRAVONIX_WEB_BUILD:-$root/build-web}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELTRAVONIX_SDL=OFF -DPELTRAVONIX_TESTS=OFF \
  -DPELTRAVONIX_BENCH=OFF -DPELTRAVONIX_WEB=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target web_site >/dev/null
echo "The page's folder: $build/web (any plain web server can serve it)"
exec node "$root/host/web/serve.mjs" "$build/web" "$port"

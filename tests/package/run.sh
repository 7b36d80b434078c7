#!/usr/bin/env bash
# The Debian package as a player gets it: built with cpack, checked by
# lintian and appstreamcli, installed with apt-get, the installed game played
# from its menu entry's command under Xvfb (tests/package/play_installed.py),
# then removed with its configuration (purge), leaving nothing behind.
#   tests/package/run.sh [BUILD_DIR]     (default build-package/)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-package}"
source "$root/scripts/packages.sh"
install_missing_packages "${PELTRAVONIX_PLAY_PACKAGES[@]}" lintian appstream python3 xvfb xdotool imagemagick \
  x11-utils
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DPELTRAVONIX_REPLAY=OFF -DPELTRAVONIX_TESTS=OFF -DPELTRAVONIX_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/peltravonix_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/peltravonix_*.deb)
echo "package: $deb, $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "depends: $(dpkg-deb -f "$deb" Depends)"
for game in "$build"/host/sdl/peltravonix-1.0 "$build"/host/sdl/peltravonix-1.01; do
  echo "$(basename "$game"): $(stat -c %s "$game") bytes built, $(dpkg-deb --fsys-tarfile "$deb" |
    tar -xO "./usr/games/$(basename "$game")" | wc -c) bytes in the package"
done

lint_status=0
lint=$(lintian --fail-on error "$deb" 2>&1) || lint_status=$?
lint=$(grep -v "running with root privileges" <<< "$lint" || true)
echo "lintian: ${lint:-no errors, no warnings}"
[ "$lint_status" -eq 0 ] || { echo "FAILED: lintian reports errors"; exit 1; }

apt() {
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@" > "$build/apt.log" 2>&1 ||
    { cat "$build/apt.log"; echo "FAILED: apt-get $*"; return 1; }
}
# Whatever fails below, the package does not stay on the machine.
trap 'dpkg-query -W peltravonix >/dev/null 2>&1 && apt purge peltravonix' EXIT
apt install "$deb"
metainfo=$(dpkg -L peltravonix | grep '/usr/share/metainfo/.*\.metainfo\.xml$')
echo "appstreamcli:"
appstreamcli validate --no-net "$metainfo"

# The menu entry's icon is installed, and both entries name it.
for entry in /usr/share/applications/peltravonix-1.0.desktop /usr/share/applications/peltravonix-1.01.desktop; do
  grep -qx "Icon=peltravonix" "$entry" || { echo "FAILED: $entry names another icon"; exit 1; }
done
for size in 16 24 32 48 64 128 256; do
  [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/peltravonix.png" ] ||
    { echo "FAILED: no ${size}x${size} icon"; exit 1; }
done
contents=$(dpkg-deb -c "$deb")
for page in peltravonix-1.0.6.gz peltravonix-1.01.6.gz; do
  grep -q "/usr/share/man/man6/$page\$" <<< "$contents" || { echo "FAILED: no manual page $page"; exit 1; }
done

# The computer may win a game first (then nothing is stored): play again.
status=2
for attempt in 1 2 3; do
  status=0
  python3 "$root/tests/package/play_installed.py" /usr/share/applications/peltravonix-1.01.desktop \
    /usr/share/icons/hicolor/64x64/apps/peltravonix.png || status=$?
  [ "$status" -eq 2 ] || break
done

files=$(dpkg -L peltravonix)
apt purge peltravonix
left=0
while read -r path; do
  # Folders the system has anyway (/usr/games, the icon theme's) stay.
  if [ -d "$path" ] && [[ "$path" != *peltravonix* ]]; then continue; fi
  if [ -e "$path" ]; then echo "left behind: $path"; left=1; fi
done <<< "$files"
if dpkg-query -W peltravonix >/dev/null 2>&1; then echo "FAILED: dpkg still knows the package"; left=1; fi
[ "$status" -eq 0 ] || { echo "FAILED: the installed game (status $status)"; exit 1; }
[ "$left" -eq 0 ] || { echo "FAILED: the removal left files behind"; exit 1; }
echo "package test passed"

#!/usr/bin/env bash
# SDL2 for Windows, built once from Debian's own source package of SDL2 with
# the MinGW-w64 cross compilers, into a cache folder; prints that folder (its
# bin/SDL2.dll, lib/cmake/SDL2, include/SDL2) on standard output.
#   scripts/windows-sdl2.sh
# The folder is reused while it holds this version built by this recipe (this
# script and the toolchain file); otherwise it is built again. The cache is
# $PELTRAVONIX_CACHE, by default ~/.cache/peltravonix ($XDG_CACHE_HOME where
# that is set). The source comes through apt with a configuration of its own
# under the cache (its own sources list, lists and package cache), so the
# system's apt setup is left as it is; apt checks the source against Debian's
# signed index.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
case "${1:-}" in
  "") ;;
  -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "usage: $0" >&2; exit 64 ;;
esac

# Debian 12's SDL2, the same as the desktop build's libsdl2-dev.
version=2.26.5+dfsg-1
suite=bookworm
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

source "$root/scripts/packages.sh"
install_missing_packages "${PELTRAVONIX_WINDOWS_PACKAGES[@]}"

cache="${PELTRAVONIX_CACHE:-${XDG_CACHE_HOME:-${HOME:?neither PELTRAVONIX_CACHE nor HOME is set}/.cache}/peltravonix}"
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"
prefix="$cache/sdl2-windows-$version"
recipe="$version $(cat "$0" "$toolchain" | sha256sum | cut -d' ' -f1)"
# One build at a time; a second copy waits and then takes the first one's.
exec 9>"$cache/sdl2-windows.lock"
flock 9
if [ "$(cat "$prefix/recipe" 2>/dev/null)" = "$recipe" ]; then
  echo "$prefix"
  exit 0
fi

work="$(mktemp -d "$cache/sdl2-windows.XXXXXX")"
trap 'rm -rf "$work"' EXIT
echo "Building SDL2 $version for Windows into $prefix (a minute or two on two cores)" >&2

# The Debian archive this machine uses, else Debian's own.
mirror="$(apt-get indextargets --format '$(REPO_URI)' "Release: $suite" "Origin: Debian" 2>/dev/null | head -n1)"
mirror="${mirror:-http://deb.debian.org/debian/}"
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
echo "deb-src [signed-by=$keyring] $mirror $suite main" >"$apt_dir/sources.list"
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
EOF
export APT_CONFIG="$apt_dir/apt.conf"
log="$work/log"
if ! apt-get update -q >"$log" 2>&1; then
  cat "$log" >&2
  echo "Could not read the source index of $mirror $suite (apt-get update with $APT_CONFIG)." >&2
  exit 1
fi
# apt, as root, downloads as its own user, who must be able to write here.
mkdir "$work/source"
[ "$(id -u)" -ne 0 ] || ! id _apt >/dev/null 2>&1 || chown _apt "$work/source"
if ! (cd "$work/source" && apt-get source -q "libsdl2=$version") >"$log" 2>&1; then
  cat "$log" >&2
  echo "Could not fetch Debian's source package libsdl2 $version from $mirror $suite." >&2
  echo "If Debian has replaced it, set the version in $0 to the one apt now offers:" >&2
  echo "  APT_CONFIG=$APT_CONFIG apt-cache showsrc libsdl2 | grep ^Version" >&2
  exit 1
fi
source_dir="$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*')"

# The library alone: no static twin, no tests; stripped, as it ships. It is
# installed for its place in the cache (its pkg-config file names it) but
# into the work folder first, and moved there once whole.
if ! {
  cmake -S "$source_dir" -B "$work/build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF &&
    cmake --build "$work/build" -j"$(nproc)" &&
    DESTDIR="$work/stage" cmake --install "$work/build" --strip
} >"$log" 2>&1; then
  cp "$log" "$cache/sdl2-windows.log"
  tail -n 40 "$log" >&2
  echo "The cross build of SDL2 failed; its whole log: $cache/sdl2-windows.log" >&2
  exit 1
fi
echo "$recipe" >"$work/stage$prefix/recipe"
rm -rf "$prefix"
mv "$work/stage$prefix" "$prefix"
echo "$prefix"

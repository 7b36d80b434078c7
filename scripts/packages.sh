# Installs the Debian packages the game and its tests need, where missing.
# Sourced by play.sh and test.sh.

# What the game alone needs (scripts/play.sh).
PELTRAVONIX_PLAY_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev
  console-setup-linux
)

# The Windows build (scripts/windows.sh, scripts/windows-sdl2.sh), besides the
# game's own: the cross compilers, and what fetches and unpacks Debian's
# source package of SDL2.
PELTRAVONIX_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix cmake
  dpkg-dev xz-utils debian-archive-keyring
)

# Everything: the replay tools, tests, benchmarks, sanitizers, window tests.
PELTRAVONIX_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev nlohmann-json3-dev libcli11-dev
  libavcodec-dev libavformat-dev libavutil-dev
  console-setup-linux
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xdotool imagemagick x11-utils
  valgrind strace
  emscripten chromium nodejs
  "${PELTRAVONIX_WINDOWS_PACKAGES[@]}" wine64
)
# npm comes with some builds of nodejs; Debian's is a package of its own.
command -v npm >/dev/null 2>&1 || PELTRAVONIX_PACKAGES+=(npm)

install_missing_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

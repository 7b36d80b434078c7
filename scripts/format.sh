#!/usr/bin/env bash
# The C++ sources in the project's style (.clang-format, Debian 12's
# clang-format 14):
#   scripts/format.sh           formats every tracked .cpp and .h in place
#   scripts/format.sh --check   changes nothing; lists the files that differ and fails
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
case "$*" in
  "") mode=fix ;;
  --check) mode=check ;;
  -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "usage: $0 [--check]" >&2; exit 64 ;;
esac
source "$root/scripts/packages.sh"
install_missing_packages clang-format
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "$mode" = fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'Not in the project'"'"'s style (scripts/format.sh formats them):\n' >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Installs the Debian packages that are missing: those of
# scripts/packages-run.txt, which building and running the program need, and
# with "test" those of scripts/packages-test.txt as well.
#
#   scripts/ensure_packages.sh run     # ./run.sh
#   scripts/ensure_packages.sh test    # ./test.sh
#
# Safe to run again: with everything present it only checks.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
case "${1:-}" in
  run) lists=("$here/packages-run.txt") ;;
  test) lists=("$here/packages-run.txt" "$here/packages-test.txt") ;;
  *) echo "usage: $(basename "$0") run|test" >&2; exit 2 ;;
esac
missing=()
while read -r package; do
  [[ -z "$package" || "$package" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done < <(cat "${lists[@]}")
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

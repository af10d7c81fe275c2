#!/usr/bin/env bash
# How many Debian packages, and how many MB, a set of package lists installs
# on a fresh minimal Debian 12 and Debian 13, as ensure_packages.sh installs
# them (no recommended packages). apt only reckons: nothing is installed.
#
#   scripts/fresh_install_sizes.sh                  # ./run.sh's list, then ./test.sh's two
#   scripts/fresh_install_sizes.sh --release trixie old.txt a.txt+b.txt
#
# Each argument is a list file, or list files joined by +, measured
# together. Needs root and the package registry (scripts/fresh_root.sh).
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
source "$project/scripts/fresh_root.sh"
take_release_option "$@"
sets=("${arguments[@]}")
((${#sets[@]})) || sets=("$project/scripts/packages-run.txt"
                         "$project/scripts/packages-run.txt+$project/scripts/packages-test.txt")
for release in "${releases[@]}"; do
  (
    make_fresh_root "$release"
    run_in_root 'apt-get update -qq 2> /dev/null'
    for set in "${sets[@]}"; do
      IFS=+ read -r -a files <<< "$set"
      grep -hv '^#' "${files[@]}" | grep . > "$root/packages.txt"
      run_in_root "$(cat <<'INSIDE'
LANG=C apt-get install --no-install-recommends --assume-no $(cat /packages.txt) 2>&1 |
  sed -n 's/.* \([0-9]*\) newly installed.*/\1 packages/p; s/^Need to get \([^ ]* [kMG]*B\).*/\1 to download/p;
          s/^After this operation, \([^ ]* [kMG]*B\).*/\1 on disk/p' | paste -sd ' '
INSIDE
)" | sed "s|^|$release: $(basename -a "${files[@]}" | paste -sd +): |"
    done
  )
done

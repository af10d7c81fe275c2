#!/usr/bin/env bash
# Runs the README's test command in a fresh minimal Debian root, as on a
# newcomer's machine: debootstrap's minbase variant in a temporary
# directory, a clone of the committed project copied in, ./test.sh run there
# as root with no display. Debian 12 (bookworm), then Debian 13 (trixie),
# each in a root of its own. Run it before a change to the set-up lands (the
# package list, ensure_packages.sh, test.sh or run.sh, a new dependency).
#
#   scripts/fresh_debian_test.sh                     # ./test.sh on both releases
#   scripts/fresh_debian_test.sh --release trixie    # on Debian 13 alone
#   scripts/fresh_debian_test.sh --sanitize          # ./test.sh --sanitize (or --tsan) there
#
# Needs root and the package registry (scripts/fresh_root.sh); each root is
# removed at the end whatever happened.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
source "$project/scripts/fresh_root.sh"
take_release_option "$@"
for release in "${releases[@]}"; do
  start=$SECONDS
  (
    make_fresh_root "$release"
    git clone -q --no-hardlinks "$project" "$root/varnoke"
    run_in_root 'cd /varnoke && ./test.sh "$@"' test.sh "${arguments[@]}"
  )
  echo "fresh $release: ./test.sh ${arguments[*]} passed in $((SECONDS - start)) s"
done

#!/usr/bin/env bash
# Runs the README's test command in a fresh minimal Debian 12 root, as on a
# newcomer's machine: debootstrap's minbase variant in a temporary
# directory, a clone of the committed project copied in, ./test.sh run there
# as root with no display. Run it before a change to the set-up lands (the
# package list, ensure_packages.sh, test.sh or run.sh, a new dependency).
#
#   scripts/fresh_debian_test.sh            # ./test.sh in the fresh root
#   scripts/fresh_debian_test.sh --sanitize # ./test.sh --sanitize there
#
# Needs root and the package registry (scripts/fresh_root.sh); the root is
# removed at the end whatever happened.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
source "$project/scripts/fresh_root.sh"
make_fresh_root
git clone -q --no-hardlinks "$project" "$root/varnoke"
run_in_root 'cd /varnoke && ./test.sh "$@"' test.sh "$@"

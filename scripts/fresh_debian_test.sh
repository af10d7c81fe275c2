#!/usr/bin/env bash
# Runs the README's two commands in a fresh minimal Debian root, as on a
# newcomer's machine: debootstrap's minbase variant in a temporary
# directory, a clone of the committed project copied in, then as root with
# no display ./run.sh --version (the run list alone, and the program built
# from it), ./test.sh, and the package check. Debian 12 (bookworm), then
# Debian 13 (trixie), each in a root of its own. Run it before a change to
# the set-up lands (the package lists, ensure_packages.sh, test.sh or
# run.sh, a new dependency).
#
#   scripts/fresh_debian_test.sh                     # on both releases
#   scripts/fresh_debian_test.sh --release trixie    # on Debian 13 alone
#   scripts/fresh_debian_test.sh --sanitize          # ./test.sh --sanitize (or --tsan) there, no check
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
    run_in_root "$(cat <<'INSIDE'
set -euo pipefail
cd /varnoke
./run.sh --version
./test.sh "$@"
if (($# == 0)); then
  /usr/bin/python3 scripts/check_packages.py build --run-exec-log build/exec-run.log --exec-log build/exec.log
fi
INSIDE
)" test.sh "${arguments[@]}"
  )
  echo "fresh $release: ./run.sh and ./test.sh ${arguments[*]} passed in $((SECONDS - start)) s"
done

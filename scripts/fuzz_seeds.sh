#!/usr/bin/env bash
# After a long scripts/fuzz.sh run, adds to each target's committed seeds the
# inputs gathered in build-fuzz/corpus that reach code the seeds miss, so that
# the short CI run starts where the long one ended. Taken smallest first, an
# input is added only when it reaches an edge no input before it reached.
# Committed inputs are never removed: among them are the inputs that once
# broke a contract.
#
#   scripts/fuzz_seeds.sh               # every target built in build-fuzz
#   scripts/fuzz_seeds.sh text json     # the named targets only
set -euo pipefail
cd "$(dirname "$0")/.."
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for binary in build-fuzz/tests/fuzz/*_fuzz; do
    name=${binary##*/}
    targets+=("${name%_fuzz}")
  done
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# libFuzzer's count of the code edges that replaying the seeds reaches.
edges_of_seeds() {
  "build-fuzz/tests/fuzz/${1}_fuzz" -runs=0 "tests/fuzz/corpus/$1" 2>&1 |
    sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p'
}
for target in "${targets[@]}"; do
  seeds=tests/fuzz/corpus/$target
  control=$scratch/$target.control
  before=$(edges_of_seeds "$target")
  # The seeds go first, the gathered inputs after them smallest first; the
  # merge's control file names on each input's COV line the code edges it
  # reaches that no input before it reached.
  mkdir -p "$scratch/$target"
  cp "$seeds"/* "$scratch/$target/"
  if ! "build-fuzz/tests/fuzz/${target}_fuzz" -merge=1 -merge_control_file="$control" \
    "$scratch/$target" "build-fuzz/corpus/$target" > "$scratch/$target.log" 2>&1; then
    cat "$scratch/$target.log" >&2
    exit 1
  fi
  awk '
    NR == 1 { files = $1; next }
    NR == 2 { first = $1; next }
    NR <= files + 2 { path[NR - 3] = $0; next }
    $1 == "COV" && $2 >= first && NF > 2 { print path[$2] }' "$control" > "$scratch/$target.chosen"
  xargs -r -d '\n' cp -t "$seeds/" < "$scratch/$target.chosen"
  echo "$target: $(wc -l < "$scratch/$target.chosen") inputs added; the seeds reach $(edges_of_seeds "$target") edges, $before before"
done

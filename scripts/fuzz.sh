#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer in build-fuzz, then runs each in turn for
# SECONDS on its committed corpus, with its dictionary. New inputs gather in
# build-fuzz/corpus, never in the tree. Fails when a target crashes or breaks
# its contract; the input is kept in build-fuzz/artifacts/TARGET/.
#
#   scripts/fuzz.sh 20                  # every target, 20 seconds each
#   scripts/fuzz.sh 300 text json       # the named targets only
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(response_head http_notation cookies window_page command_line_page json file_names text
           window_description skin_file)
fi
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
# The archiver of binutils, which clang depends on: CMake would otherwise
# take LLVM's where one is installed, which clang does not bring.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_AR=/usr/bin/ar -DCMAKE_RANLIB=/usr/bin/ranlib \
  -DVARNOKE_FUZZ=ON -DVARNOKE_GUI=OFF -DVARNOKE_BENCH=OFF -DBUILD_TESTING=OFF > /dev/null
cmake --build build-fuzz -j "$(nproc)" --target varnoke_fuzz_targets
dictionary_of() {
  case "$1" in
    window_page | command_line_page) echo sound_page ;;
    *) echo "$1" ;;
  esac
}
failed=()
for target in "${targets[@]}"; do
  work=build-fuzz/corpus/$target
  artifacts=build-fuzz/artifacts/$target
  mkdir -p "$work" "$artifacts"
  log=build-fuzz/$target.log
  echo "fuzzing $target for ${seconds} s"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -dict="tests/fuzz/dictionaries/$(dictionary_of "$target").dict" -artifact_prefix="$artifacts/" \
      "$work" "tests/fuzz/corpus/$target" > "$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 | sed "s/^/  /" || true
  else
    failed+=("$target")
    grep -E 'contract broken|ERROR: |runtime error|Test unit written' "$log" | head -5 | sed "s/^/  /" || true
  fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz targets that failed: ${failed[*]} (logs: build-fuzz/TARGET.log)" >&2
  exit 1
fi

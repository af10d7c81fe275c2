#!/usr/bin/env bash
# Builds Varnoke and starts it: the window without arguments, the command
# line with them. The set-up and the build write to standard error only, so
# that standard output carries nothing but the program's own.
set -euo pipefail
cd "$(dirname "$0")"
{
  scripts/ensure_packages.sh run
  # Neither the tests nor the benchmarks: their packages are ./test.sh's.
  cmake -S . -B build -G Ninja -DVARNOKE_GUI=ON -DVARNOKE_SANITIZE=OFF -DBUILD_TESTING=OFF -DVARNOKE_BENCH=OFF
  cmake --build build -j "$(nproc)" --target varnoke
} >&2
exec build/bin/varnoke "$@"

#!/usr/bin/env bash
# Builds Varnoke and runs every test. ./test.sh --sanitize builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests that
# need no display; ./test.sh --tsan builds with ThreadSanitizer and runs the
# tests of the HTTP layer, the page fetch, the command line and fatal
# errors, whose code runs on several threads; ./test.sh --fuzz runs every
# fuzz target for 12 seconds (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh test
# The programs of a fresh Debian and of the packages installed above, not
# whatever this machine's own search path puts before them.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
# The window tests hand Chinese window names to xdotool in the locale's
# encoding: a UTF-8 one where the machine sets none.
export LANG=${LANG:-C.UTF-8}
jobs=$(nproc)
if [[ "${1:-}" == "--fuzz" ]]; then
  # Each fuzz target for a short while on its corpus: a smoke run for CI.
  exec scripts/fuzz.sh 12
fi
if [[ "${1:-}" == "--sanitize" ]]; then
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNOKE_SANITIZE=ON \
    -DVARNOKE_GUI=OFF -DVARNOKE_BENCH=OFF
  cmake --build build-sanitize -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize -L "^(core|threads)\$" --output-on-failure -j "$jobs"
  exit
fi
if [[ "${1:-}" == "--tsan" ]]; then
  cmake -S . -B build-tsan -G Ninja -DVARNOKE_TSAN=ON -DVARNOKE_GUI=OFF -DVARNOKE_BENCH=OFF
  cmake --build build-tsan -j "$jobs" --target runtime_test platform_test web_test cli_test
  # The sanitizer slows the layer several times over: a test that bounds how
  # soon an abandoned request returns (100 ms) may miss it once here, so
  # each gets a second try; the plain build above holds them to it.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan_suppressions.txt" \
    ctest --test-dir build-tsan -L threads --no-tests=error --output-on-failure -j "$jobs" --repeat until-pass:2
  exit
fi
# Every program the build and the tests start is logged for the package
# check (scripts/check_packages.py build --run-exec-log build/exec-run.log
# --exec-log build/exec.log): what configuring and building the program
# start apart from the rest, as the run list alone must bring those.
mkdir -p build
g++ -O2 -shared -fPIC -Wl,-z,now -o build/exec_log.so scripts/exec_log.cpp -ldl
: > build/exec-run.log
: > build/exec.log
export LD_PRELOAD=$PWD/build/exec_log.so
export VARNOKE_EXEC_LOG=$PWD/build/exec-run.log
cmake -S . -B build -G Ninja -DVARNOKE_GUI=ON -DVARNOKE_SANITIZE=OFF -DBUILD_TESTING=ON -DVARNOKE_BENCH=ON
cmake --build build -j "$jobs" --target varnoke
export VARNOKE_EXEC_LOG=$PWD/build/exec.log
cmake --build build -j "$jobs"
# The window tests need a display: one virtual screen for the whole run, and
# a session bus of the run's own, with no services to start. The screen is
# never reset: by default the X server resets when its last client leaves,
# and a test starting meanwhile could not connect. The tests run in a new
# order each time: none may depend on what ran before it.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" dbus-run-session --config-file="$PWD/tests/session_bus.conf" -- \
  ctest --test-dir build --output-on-failure -j "$jobs" --schedule-random

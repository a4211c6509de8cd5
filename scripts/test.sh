#!/usr/bin/env bash
# Installs what the tests need, builds everything with warnings as errors and runs every test;
# then builds and runs the whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
# ORV_QUICK=1 skips the sanitizer pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" -DORV_WERROR=ON
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

run_suite "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -z "${ORV_QUICK:-}" ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_suite "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BUILD_BENCH=OFF
fi

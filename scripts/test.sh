#!/usr/bin/env bash
# Installs the dependencies, builds and runs every test:
#   1. an ASan+UBSan build that runs the whole suite,
#   2. a TSan build that runs the concurrency tests,
#   3. a clang libFuzzer build whose targets each run a bounded number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
phase() { echo "== $(date +%T) $*"; }

phase "ASan+UBSan build"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVERRIN_SANITIZE=address
cmake --build build/asan -j "$jobs"
phase "ASan+UBSan tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" </dev/null

phase "TSan build"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVERRIN_SANITIZE=thread
cmake --build build/tsan -j "$jobs" --target unit_tests
phase "TSan concurrency tests"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -R 'ConcurrencyTest' </dev/null

phase "fuzz build"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVERRIN_TESTS=OFF -DVERRIN_FUZZ=ON
cmake --build build/fuzz -j "$jobs"
phase "fuzz runs"
for fuzzer in build/fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  echo "== $fuzzer"
  "$fuzzer" -runs=200000 -max_total_time=15 -max_len=4096 </dev/null
done

phase "All tests passed."

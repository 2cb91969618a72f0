#!/usr/bin/env bash
# Installs the dependencies, builds and runs every test:
#   1. an ASan+UBSan build that runs the whole suite,
#   2. a TSan build that runs the concurrency tests,
#   3. a clang libFuzzer build whose targets each run a bounded number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVERRIN_SANITIZE=address
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" </dev/null

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVERRIN_SANITIZE=thread
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -R 'ConcurrencyTest' </dev/null

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVERRIN_TESTS=OFF -DVERRIN_FUZZ=ON
cmake --build build/fuzz -j "$jobs"
for fuzzer in build/fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  echo "== $fuzzer"
  "$fuzzer" -runs=200000 -max_len=4096 </dev/null
done

echo "All tests passed."

#!/usr/bin/env bash
# Installs the dependencies, builds and runs every test:
#   1. an ASan+UBSan build that runs the whole suite (the benchmarks built too,
#      never run),
#   2. a TSan build that runs the whole suite again, end-to-end tests included,
#   3. a clang libFuzzer build whose targets each run a bounded number of inputs
#      from their seed corpus (fuzz/corpus/<name>), undefined behaviour fatal,
#      as many targets at a time as there are cores; the benchmarks are built
#      there too, never run.
# Each phase prints its time at its end, and the run closes with all of them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
# The end-to-end tests spend most of their time waiting on the simulated
# printers' timers: twice the cores of tests at once keep the cores busy.
test_jobs=$((2 * jobs))

# Each phase prints its start and, when the next one starts, how long it took;
# the run ends with every phase's time and the total. A phase that fails ends
# the run (set -e) without a time of its own.
phase_name=
phase_start=
phase_times=()
run_start=$SECONDS
end_phase() {
  [ -n "$phase_name" ] || return 0
  local took=$((SECONDS - phase_start))
  phase_times+=("$(printf '%4dm%02ds  %s' $((took / 60)) $((took % 60)) "$phase_name")")
  echo "== $(date +%T) $phase_name took $((took / 60))m$((took % 60))s"
}
phase() {
  end_phase
  phase_name=$*
  phase_start=$SECONDS
  echo "== $(date +%T) $*"
}
phase_summary() {
  end_phase
  local took=$((SECONDS - run_start))
  echo "== Phase times"
  printf '%s\n' "${phase_times[@]}"
  printf '%4dm%02ds  total\n' $((took / 60)) $((took % 60))
}

phase "layer check"
scripts/check-layers.py

phase "ASan+UBSan build"
# The benchmarks build here beside the tests (and again without them in the
# fuzz build), never run: a benchmark that breaks in either shows at once.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVERRIN_SANITIZE=address -DVERRIN_BENCH=ON
cmake --build build/asan -j "$jobs"
phase "ASan+UBSan tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$test_jobs" </dev/null

phase "TSan build"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVERRIN_SANITIZE=thread
cmake --build build/tsan -j "$jobs"
phase "TSan tests"
# The programs under test run inside namespaces, their standard error often
# captured by the test script: each process writes its reports to a file of
# its own here instead (the build tree is outside the namespaces' private
# directories), and any file fails the run.
tsan_reports=$PWD/build/tsan/tsan-reports
rm -rf "$tsan_reports"
mkdir -p "$tsan_reports"
tsan_status=0
TSAN_OPTIONS="second_deadlock_stack=1:log_path=$tsan_reports/report" \
  ctest --test-dir build/tsan --output-on-failure -j "$test_jobs" </dev/null || tsan_status=$?
if compgen -G "$tsan_reports/report*" >/dev/null; then
  for report in "$tsan_reports"/report*; do
    echo "== $report"
    cat "$report"
  done
  echo "ThreadSanitizer reports: $(ls "$tsan_reports" | wc -l) process(es)" >&2
  exit 1
fi
[ "$tsan_status" -eq 0 ] || exit "$tsan_status"

phase "fuzz and benchmark build"
# The benchmarks build here without the tests, as the README builds them, so
# one that leans on what only tests/ defines fails; the fuzz targets already
# build the libraries they link, which leaves only the benchmarks' own sources.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVERRIN_TESTS=OFF -DVERRIN_FUZZ=ON -DVERRIN_BENCH=ON
cmake --build build/fuzz -j "$jobs" --target fuzzers benchmarks
phase "fuzz runs"
# The targets run side by side, as many at a time as there are cores. Each
# one's output goes to a log of its own, printed whole when it ends so that
# outputs never interleave; any failed target fails the run once all ended.
# New inputs go to a scratch corpus (libFuzzer writes to its first directory);
# the checked-in seeds are only read.
fuzz_one() {
  local fuzzer=$1 name=${1##*/fuzz_}
  local scratch=build/fuzz/corpus/$name log=build/fuzz/logs/$name.log status=0
  local seeds=()
  mkdir -p "$scratch"
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=abort_on_error=1 \
    "$fuzzer" -runs=200000 -max_total_time=15 -max_len=4096 "$scratch" "${seeds[@]}" \
    >"$log" 2>&1 </dev/null || status=$?
  {
    flock 9
    echo "== $fuzzer"
    cat "$log"
    [ "$status" -eq 0 ] || echo "== $fuzzer FAILED (exit status $status)"
  } 9>>build/fuzz/logs/.print-lock
  return "$status"
}
export -f fuzz_one
rm -rf build/fuzz/logs
mkdir -p build/fuzz/logs
fuzz_status=0
find build/fuzz/fuzz -maxdepth 1 -name 'fuzz_*' -type f -executable -print0 | sort -z |
  xargs -0 -r -n 1 -P "$jobs" bash -c 'fuzz_one "$1"' fuzz_one || fuzz_status=$?
[ "$fuzz_status" -eq 0 ] || { echo "fuzz runs failed" >&2; exit 1; }

phase_summary
echo "== All tests passed."

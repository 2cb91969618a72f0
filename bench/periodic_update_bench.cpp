// bench-links: families_k47 PrinterLib gtest benchmark pthread
// One periodic status update of a K47 against the printer simulator (the
// scripted K47 printer) on loopback: the status read and its queries, with
// the stored status unchanged from one update to the next, as on a printer
// that stands idle. Reports the printer exchanges and the CPU time of this
// process per update; the wall time includes the simulator's answers.
//
//   periodic_update_bench [--benchmark_min_time=...]
#include <benchmark/benchmark.h>
#include <time.h>

#include "messaging/JsonKeyConstants.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"
#include "tests/common/Scratch.h"

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void PeriodicUpdate(benchmark::State& state) {
    simtest::StatusUpdatePrinter p;
    p.StoreCurrentStatus();
    p.Update();  // the first one stores the status; the rest find it unchanged
    p.Forget();
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        // Keep the long-term query out: it runs once a minute.
        p.printer.info.SetValue(JsonKey::longterminfo_date, static_cast<double>(::time(nullptr)));
        const simtest::UpdateOutputs out = p.Update();
        benchmark::DoNotOptimize(out.interval);
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const double updates = static_cast<double>(state.iterations());
    state.counters["exchanges"] = static_cast<double>(p.Exchanges(true).size()) / updates;
    state.counters["cpu_us"] = cpu * 1e6 / updates;
}
BENCHMARK(PeriodicUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    testutil::UseScratchWorkingDirectory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

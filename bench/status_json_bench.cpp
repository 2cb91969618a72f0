// bench-links: PrinterLib families_k47 benchmark pthread
// One status block decoded and turned into the status object, as the
// update does each cycle: SetReply, the media record, MakeStatusJson.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "PrinterLib/VerrinSequence.h"
#include "families/k47/FamilyK47.h"
#include "tests/PrinterLib/StatusReplyBlock.h"

namespace {

// Built on the first call and kept until the program ends, so the reference stays valid for every
// benchmark. DecodeAndBuild makes that call before its timed loop.
const PrinterLib::Family& K47Family() {
    static const PrinterLib::FamilyK47 family;
    return family;
}

using statustest::Bytes;

// A printer in work with every record this library reads, `inks` inks.
Bytes FullBlock(int inks) {
    std::vector<int> remains;
    // Each ink gets its own level: six inks give 0, 9, up to 45, and twelve end at 99.
    for (int i = 0; i < inks; ++i) remains.push_back(i * 9);
    return statustest::Block(statustest::Body({
        {0x01, {2}},
        {0x02, {0}},
        {0x04, {16, 19, 34}},
        {0x0C, {0x58, 0x02}},
        {0x0D, {55}},
        {0x0F, statustest::InkRecord(remains)},
        {0x19, statustest::JobName("Poster")},
        {0x21, {0, 0x10, 0x27}},
        {0x28, {0x08}},
        {0x2E, {0, 0, 0, 0, 0, 0, 0, 40, 38, 1}},
        {0x3F, {0, 1, 0, 3, 4, 0, 0x10, 0x27, 8, 0, 5, 11}},
        {0x40, statustest::Text("SN0001")},
        {0x43, {80}},
        {0x57, {1, 0, 2, 0}},
    }));
}

// The sequence is made once and carries over from pass to pass, while the reply and the JSON
// object start fresh, so their construction and destruction are timed too.
void DecodeAndBuild(benchmark::State& state, const Bytes& block) {
    PrinterLib::VerrinSequence sequence(K47Family());
    for (auto _ : state) {
        PrinterLib::StatusReply reply(K47Family().GetStatusRules());
        reply.SetReply(block.data(), static_cast<int>(block.size()), 0);
        reply.ParseMediaRecord();
        picojson::object out;
        sequence.MakeStatusJson(reply, out);
        benchmark::DoNotOptimize(out);
    }
    // Lets the library report bytes per second, which makes blocks of different lengths
    // comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(block.size()));
}

void BM_FullRecord(benchmark::State& state) {
    DecodeAndBuild(state, FullBlock(static_cast<int>(state.range(0))));
}
// Each Arg reaches FullBlock as the ink count through state.range(0).
BENCHMARK(BM_FullRecord)->Arg(6)->Arg(12);

// A block with a single record shows the cost that remains when there is almost nothing to decode.
void BM_StatusOnlyRecord(benchmark::State& state) {
    DecodeAndBuild(state, statustest::Block(statustest::Body({{0x01, {4}}})));
}
BENCHMARK(BM_StatusOnlyRecord);

// Decoding alone, to tell its share from the JSON's.
void BM_DecodeOnly(benchmark::State& state) {
    // Twelve inks, so the time compares with BM_FullRecord/12; the block is built outside the
    // loop.
    const Bytes block = FullBlock(12);
    for (auto _ : state) {
        PrinterLib::StatusReply reply(K47Family().GetStatusRules());
        reply.SetReply(block.data(), static_cast<int>(block.size()), 0);
        reply.ParseMediaRecord();
        // A new vector each pass, so no entries or capacity carry over and its allocation counts.
        std::vector<PrinterLib::InkInfo> inks;
        benchmark::DoNotOptimize(reply.GetInkInfo(inks));
        benchmark::DoNotOptimize(reply.GetStatusText());
    }
}
BENCHMARK(BM_DecodeOnly);

}  // namespace

BENCHMARK_MAIN();

// bench-links: PrinterLib families_k47 benchmark pthread
// One status block decoded and turned into the status object, as the
// update does each cycle: SetReply, the media record, MakeStatusJson.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "PrinterLib/VerrinSequence.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Add(Bytes& body, uint8_t id, const Bytes& data) {
    body.push_back(id);
    body.push_back(static_cast<uint8_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
}

Bytes Block(const Bytes& body) {
    Bytes block = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n'};
    block.push_back(static_cast<uint8_t>(body.size() & 0xff));
    block.push_back(static_cast<uint8_t>(body.size() >> 8));
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

// A printer in work with every record this library reads, `inks` inks.
Bytes FullBlock(int inks) {
    Bytes body;
    Add(body, 0x01, {2});
    Add(body, 0x02, {0});
    Add(body, 0x04, {16, 19, 34});
    Add(body, 0x0C, {0x58, 0x02});
    Add(body, 0x0D, {55});
    Bytes ink = {4};
    for (int i = 0; i < inks; ++i) {
        ink.insert(ink.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(0x10 + i),
                               static_cast<uint8_t>(i * 9), 70});
    }
    Add(body, 0x0F, ink);
    Add(body, 0x19, {0, 0, 0, 0, 0, 'P', 'o', 's', 't', 'e', 'r', 0});
    Add(body, 0x21, {0, 0x10, 0x27});
    Add(body, 0x28, {0x08});
    Add(body, 0x2E, {0, 0, 0, 0, 0, 0, 0, 40, 38, 1});
    Add(body, 0x3F, {0, 1, 0, 3, 4, 0, 0x10, 0x27, 8, 0, 5, 11});
    Add(body, 0x40, {'S', 'N', '0', '0', '0', '1'});
    Add(body, 0x43, {80});
    Add(body, 0x57, {1, 0, 2, 0});
    return Block(body);
}

void DecodeAndBuild(benchmark::State& state, const Bytes& block) {
    PrinterLib::VerrinSequence sequence;
    for (auto _ : state) {
        PrinterLib::StatusReply reply;
        reply.SetReply(block.data(), static_cast<int>(block.size()), 0);
        reply.ParseMediaRecord();
        picojson::object out;
        sequence.MakeStatusJson(reply, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(block.size()));
}

void BM_FullRecord(benchmark::State& state) {
    DecodeAndBuild(state, FullBlock(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FullRecord)->Arg(6)->Arg(12);

void BM_StatusOnlyRecord(benchmark::State& state) {
    Bytes body;
    Add(body, 0x01, {4});
    DecodeAndBuild(state, Block(body));
}
BENCHMARK(BM_StatusOnlyRecord);

// Decoding alone, to tell its share from the JSON's.
void BM_DecodeOnly(benchmark::State& state) {
    const Bytes block = FullBlock(12);
    for (auto _ : state) {
        PrinterLib::StatusReply reply;
        reply.SetReply(block.data(), static_cast<int>(block.size()), 0);
        reply.ParseMediaRecord();
        std::vector<PrinterLib::InkInfo> inks;
        benchmark::DoNotOptimize(reply.GetInkInfo(inks));
        benchmark::DoNotOptimize(reply.GetStatusText());
    }
}
BENCHMARK(BM_DecodeOnly);

}  // namespace

BENCHMARK_MAIN();

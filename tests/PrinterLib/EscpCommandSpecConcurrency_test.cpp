// One catalogue serves every operation of a printer, from the request
// runners and the monitor at once, without a lock.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "escp/EscpCommandSpec.h"
#include "tests/PrinterLib/ProgramFamily.h"
#include "tests/escp/ReplyBytes.h"

namespace ESCP {
namespace {

using testutil::Bytes;
using testutil::Join;
using testutil::kH;
using testutil::kT;
using testutil::Text;

// The threads share one spec, but each iteration builds and parses a pack of its own. A value
// leaking from one pack into another would show as a mismatch.
TEST(EscpCommandSpecConcurrencyTest, SharedCatalogueBuildsIndependentPacks) {
    const std::unique_ptr<EscpCommandSpec> spec =
        EscpCommandSpec::Create(testutil::ProgramFamily(), "");
    ASSERT_NE(spec, nullptr);
    constexpr int kThreads = 4;
    // Each thread counts in its own element, so the counters need no lock; they are read after the
    // joins.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&spec, &mismatches, t] {
            for (int i = 0; i < 200; ++i) {
                // Threads never share a bank: thread 0 uses 0 to 49 and thread 3 uses 150 to 199,
                // which still fits a byte.
                const unsigned char bank = static_cast<unsigned char>(t * 50 + i % 50);
                auto pack = spec->ReadMediaBackupData();
                pack.GetRequest().SetObj<unsigned char>(
                    EscpValueElementBase<unsigned char>("m2", 0), bank);
                if (pack.GetRequest().BuildCommand().bytes[10] != bank) ++mismatches[t];
                // The reply carries the bank twice, and the parsed field must be that single byte.
                const Bytes reply =
                    Join({kH, Text("ex:"), {0x00, bank, 0x80, 0x01, 0x00, bank}, kT});
                if (pack.ParseReply(reply) != ReplyResult::OK ||
                    pack.GetMatchedReply()->GetObj<Bytes>(EscpArray("replyField", 0)) !=
                        Bytes{bank}) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

}  // namespace
}  // namespace ESCP

// The K27 status update against the scripted printer: no ink slot query,
// the error list cut to what the reply holds, and a cleaning timed only
// from a start the clock can have given.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "messaging/JsonKeyConstants.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"

namespace PrinterLib {
namespace {

using simtest::StatusUpdatePrinter;

constexpr std::uint8_t kInkSlotQuery[] = {'e', 'x', 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x47};

TEST(StatusUpdateK27Test, NoInkSlotQueryAndNoHeaterMember) {
    StatusUpdatePrinter p;
    p.Script(R"([{"heater": [0, 40, 38, true]}])");
    p.StoreCurrentStatus();
    p.Change(R"({"status": 2})");
    const simtest::UpdateOutputs out = p.Update();
    for (const auto& command : p.printer.D4Commands()) {
        EXPECT_FALSE(std::equal(std::begin(kInkSlotQuery), std::end(kInkSlotQuery), command.begin(),
                                command.end()));
    }
    EXPECT_EQ(out.status.count("heater"), 0u);
    EXPECT_EQ(out.status.count("status"), 1u);
}

TEST(StatusUpdateK27Test, ErrorListHoldsAtMostWhatTheReplyHolds) {
    StatusUpdatePrinter p;
    // Count 5 and two codes: "d" holds them and the reply's end.
    p.Script(R"([{"status": 0, "error_reply": "40424443205053 0d0a 65783a3030 05 0407 3b0c"}])");
    p.StoreCurrentStatus();
    p.Update();
    EXPECT_EQ(p.Stored()->GetErrorCodes(), (std::vector<int>{4, 7, 0x3B, 0x0C}));
}

// 9223372037 seconds is just above the largest 64-bit nanosecond count.
TEST(StatusUpdateK27Test, NegativeSentinelOrOutOfRangeStartIsNoStart) {
    for (const double stored : {-9223372036.854776, -5.0, -1e300, 9223372037.0, 1e300}) {
        StatusUpdatePrinter p;
        p.Script(R"([{"status": 7, "cleaning_time": 120}])");
        p.StoreCurrentStatus();
        p.printer.info.SetValue(JsonKey::cleaningstart_timepoint, stored);
        // The same total and status: the stored start is read back.
        p.Change(R"({"warnings": [1]})");
        p.Update();
        ASSERT_TRUE(p.Stored());
        EXPECT_EQ(p.Stored()->GetCleaningElapsed(), 0) << stored;
    }
}

}  // namespace
}  // namespace PrinterLib

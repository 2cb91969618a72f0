/*
 * Checks what one status update asks of a scripted printer, what it stores, what it returns and
 * which interval it gives. A test shapes the printer with Script, Change or Step, calls Update,
 * then compares the Exchanges made since the last Forget, the Stored reply and the returned
 * outputs. The first fixture stores a current status beforehand, so its tests start from an online
 * printer; the second leaves that out to reach the gathering of static information. Tests age the
 * long-term counters by writing longterminfo_date instead of waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "messaging/JsonKeyConstants.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"

namespace PrinterLib {
namespace {

using simtest::kFullCycle;
using simtest::StatusUpdatePrinter;
using Names = std::vector<std::string>;

// A number of seconds as a double, the form in which the tests read and write longterminfo_date.
double Now() { return static_cast<double>(std::time(nullptr)); }

class StatusUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        p.StoreCurrentStatus();
        // Forget comes second, so that nothing asked while storing the status counts among the
        // exchanges a test compares.
        p.Forget();
    }

    StatusUpdatePrinter p;
};

TEST_F(StatusUpdateTest, OneUpdateAsksInAFixedOrderWithTheseCommandBytes) {
    const simtest::UpdateOutputs out = p.Update();
    EXPECT_EQ(out.rc, PIOErr::OK);
    EXPECT_EQ(p.Exchanges(), kFullCycle);
    // Comparing whole vectors checks order and count too: a repeated or additional command fails
    // as well as a missing one.
    EXPECT_EQ(p.D4CommandsWithoutMedia(), (std::vector<std::vector<std::uint8_t>>{
                                              simtest::kInkSlotCommand, simtest::kErrorInfoCommand,
                                              simtest::kLongTermCommand}));
}

TEST_F(StatusUpdateTest, LongTermCountersAreReadAtMostOnceAMinute) {
    p.Update();
    const double first = p.printer.info.GetNumber(JsonKey::longterminfo_date);
    // The update reads the clock before this line does, so the two values may lie in different
    // seconds; hence the tolerance.
    EXPECT_NEAR(first, Now(), 5);

    p.Forget();
    p.Update();
    EXPECT_EQ(p.Exchanges(), (Names{"status", "ink", "errors"}));

    // An age of 50 is still under the minute and leaves a slow run 10 seconds before the counters
    // would fall due.
    p.printer.info.SetValue(JsonKey::longterminfo_date, Now() - 50);
    p.Forget();
    p.Update();
    EXPECT_EQ(p.Exchanges(), (Names{"status", "ink", "errors"}));

    // An age of 61 is just past the minute, and delay only adds to it, so no spare time is needed
    // here.
    p.printer.info.SetValue(JsonKey::longterminfo_date, Now() - 61);
    p.Forget();
    p.Update();
    EXPECT_EQ(p.Exchanges(), kFullCycle);
    EXPECT_NEAR(p.printer.info.GetNumber(JsonKey::longterminfo_date), Now(), 5);
}

TEST_F(StatusUpdateTest, RefusedLongTermQueryIsTriedAgainNextTime) {
    p.Script(R"([{"long_term": null}])");
    p.Update();
    // A refused query leaves the date reading 0, which is far more than a minute ago, so the next
    // update asks again.
    EXPECT_EQ(p.printer.info.GetNumber(JsonKey::longterminfo_date), 0);
    p.Forget();
    p.Update();
    EXPECT_EQ(p.Exchanges(), kFullCycle);
}

TEST_F(StatusUpdateTest, LongTermCountersMarkTheStatusChangedOnlyWhenTheyDiffer) {
    p.Script(R"([{"long_term": [5, 6, 7]}])");
    p.Update();
    const auto stored = p.Stored();
    EXPECT_EQ(stored->GetNoticeCleaningInfo(), (NoticeCleaningInfo{5, 6, 7}));

    // Same counters: the date moves on, nothing else.
    p.printer.info.SetValue(JsonKey::longterminfo_date, Now() - 120);
    // A marker entry: if the returned object equals this one, the update neither added nor removed
    // anything.
    const picojson::object passed = {{"untouched", picojson::value(true)}};
    simtest::UpdateOutputs out = p.Update(passed);
    EXPECT_NEAR(p.printer.info.GetNumber(JsonKey::longterminfo_date), Now(), 5);
    EXPECT_EQ(out.status, passed);
    // Both sides are pointers, so this demands the very same reply object, not just one with equal
    // contents.
    EXPECT_EQ(p.Stored(), stored);

    p.Change(R"({"long_term": [0, 0, 9]})");
    // Without ageing the date again, the update would not ask for the counters and the change
    // would go unseen.
    p.printer.info.SetValue(JsonKey::longterminfo_date, Now() - 120);
    out = p.Update();
    EXPECT_NE(p.Stored(), stored);
    EXPECT_EQ(p.Stored()->GetNoticeCleaningInfo(), (NoticeCleaningInfo{0, 0, 9}));
    // Zero counters are published as null and only the third, pages, has a number. The keys come
    // out in alphabetical order because a picojson object is a sorted map.
    EXPECT_EQ(picojson::value(out.status["noticeCleaningInfo"]).serialize(),
              R"({"length":null,"pages":9,"seconds":null})");
}

// One state of the script as JSON, and the interval expected from an update that meets it.
struct IntervalCase {
    const char* state;
    int interval;
};

class StatusUpdateIntervalTest : public StatusUpdateTest,
                                 public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(StatusUpdateIntervalTest, PeriodFollowsJobAndReadableStatus) {
    p.Script(std::string("[") + GetParam().state + "]");
    EXPECT_EQ(p.Update().interval, GetParam().interval);
}

// A job gives 3 with status 2 as well as 4; without a job a readable status gives 10, even with an
// error; a status that can't be read gives 20.
INSTANTIATE_TEST_SUITE_P(States, StatusUpdateIntervalTest,
                         ::testing::Values(IntervalCase{R"({"status": 2, "job": "poster"})", 3},
                                           IntervalCase{R"({"status": 4, "job": "poster"})", 3},
                                           IntervalCase{R"({"status": 4})", 10},
                                           IntervalCase{R"({"status": 0, "errors": [4]})", 10},
                                           // A block whose body is empty, and a read that fails.
                                           IntervalCase{R"({"status_block": "0000"})", 20},
                                           IntervalCase{R"({"status_read": "refused"})", 20}));

TEST_F(StatusUpdateTest, UnchangedPrinterStoresNothingAndLeavesTheStatusAsPassed) {
    const simtest::UpdateOutputs first = p.Update();
    const auto stored = p.Stored();
    // The first update still has something to publish, so only the second one meets an unchanged
    // printer.
    EXPECT_FALSE(first.status.empty());

    const picojson::object passed = {{"untouched", picojson::value(true)}};
    const simtest::UpdateOutputs second = p.Update(passed);
    EXPECT_EQ(second.status, passed);
    EXPECT_EQ(p.Stored(), stored);
    EXPECT_EQ(second.interval, 10);
}

TEST_F(StatusUpdateTest, IdlePrintingErrorAndBackEachStoredWithItsStatus) {
    // One script entry for each pass of the loop below; Step moves on after the update has been
    // recorded.
    p.Script(R"([{}, {"status": 2, "job": "poster"}, {"status": 0, "errors": [4]}, {}])");
    struct Seen {
        std::string text;
        std::string published;
        std::vector<int> errors;
        int interval;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 4; ++i) {
        simtest::UpdateOutputs out = p.Update();
        // The index operator adds a null value if "status" is missing, so a lacking entry shows up
        // as a failed comparison below and not as an exception.
        seen.push_back({p.Stored()->GetStatusText(), out.status["status"].to_str(),
                        p.Stored()->GetErrorCodes(), out.interval});
        p.Step();
    }
    // The first update differs from the stored status by its ink slot
    // states, so it is stored too.
    EXPECT_EQ(seen[0].published, "Ready");
    EXPECT_EQ(seen[1].published, "Printing");
    EXPECT_EQ(seen[1].interval, 3);
    EXPECT_EQ(seen[2].published, "Error");
    EXPECT_EQ(seen[2].errors, (std::vector<int>{4}));
    EXPECT_EQ(seen[3].published, "Ready");
    EXPECT_TRUE(seen[3].errors.empty());
    for (const Seen& s : seen) EXPECT_EQ(s.text, s.published);
}

TEST_F(StatusUpdateTest, StoredReplyIsNeverChangedByLaterUpdates) {
    p.Script(R"([{"status": 2, "job": "poster", "errors": [3], "ink_slots": [1, 0]},
                 {"status": 0, "errors": [4, 5], "ink_slots": [0, 1], "long_term": [1, 2, 3]}])");
    p.Update();
    // Holding the pointer keeps this reply alive after a later update stores another; the copies
    // below record its contents as they are now.
    const auto kept = p.Stored();
    const std::string text = kept->GetStatusText();
    const std::vector<int> errors = kept->GetErrorCodes();
    const std::vector<int> slots = kept->GetInkSlotStates();
    const std::vector<std::uint8_t> body(kept->GetBody(), kept->GetBody() + kept->GetBodySize());

    p.Step();
    // The first update has just read the counters; a date of 0 makes them due again, so that [1,
    // 2, 3] really arrives while the old reply is held.
    p.printer.info.SetValue(JsonKey::longterminfo_date, 0.0);
    p.Update();
    // If the same object were still stored, the comparisons below would prove nothing about a
    // replaced reply.
    ASSERT_NE(p.Stored(), kept);
    EXPECT_EQ(kept->GetStatusText(), text);
    EXPECT_EQ(kept->GetErrorCodes(), errors);
    EXPECT_EQ(kept->GetInkSlotStates(), slots);
    EXPECT_EQ(std::vector<std::uint8_t>(kept->GetBody(), kept->GetBody() + kept->GetBodySize()),
              body);
    EXPECT_EQ(kept->GetNoticeCleaningInfo(), (NoticeCleaningInfo{}));
}

// The stored status before the first update: not online.
class StatusUpdateNotOnlineTest : public ::testing::Test {
protected:
    StatusUpdatePrinter p;
};

TEST_F(StatusUpdateNotOnlineTest, FailedStaticGatherEndsTheUpdateBeforeAnyStatusRead) {
    const auto stored = p.Stored();
    const picojson::object passed = {{"untouched", picojson::value(true)}};
    const simtest::UpdateOutputs out = p.Update(passed);
    EXPECT_EQ(out.rc, PIOErr::OK);
    // The gather may ask questions of its own; only the names belonging to the status cycle are
    // ruled out.
    for (const std::string& asked : p.Exchanges()) {
        EXPECT_TRUE(std::find(kFullCycle.begin(), kFullCycle.end(), asked) == kFullCycle.end())
            << asked;
    }
    // The update returns OK here, yet gives -1 instead of a period such as 3, 10 or 20.
    EXPECT_EQ(out.interval, -1);
    EXPECT_EQ(out.status, passed);
    EXPECT_EQ(p.Stored(), stored);
}

TEST_F(StatusUpdateNotOnlineTest, FirstUpdateAfterStartReadsThePrinterEvenWhenTheGatherFails) {
    // With this text stored, the update goes on to read the status after the gather, unlike in the
    // test above.
    auto updating = boost::make_shared<StatusReply>();
    updating->SetStatusText(StatusTextUpdating);
    p.printer.info.SetStatusReply(updating);
    const simtest::UpdateOutputs out = p.Update();
    // After what the static gather asks.
    const Names asked = p.Exchanges();
    ASSERT_GE(asked.size(), kFullCycle.size());
    // Only the tail is compared, as the gather's own questions come first. The size check above
    // keeps the start of the tail inside the vector.
    EXPECT_EQ(Names(asked.end() - static_cast<long>(kFullCycle.size()), asked.end()), kFullCycle);
    EXPECT_EQ(out.interval, 10);
    EXPECT_EQ(p.Stored()->GetStatusText(), "Ready");
    EXPECT_EQ(out.status.at("status").to_str(), "Ready");
}

TEST_F(StatusUpdateNotOnlineTest, OnlinePrinterDoesNotGatherStaticInformation) {
    p.StoreCurrentStatus();
    const simtest::UpdateOutputs out = p.Update();
    // Equality with the whole cycle leaves no room for a gather's question before it.
    EXPECT_EQ(p.Exchanges(), kFullCycle);
    EXPECT_TRUE(out.staticInfo.empty());
}

}  // namespace
}  // namespace PrinterLib

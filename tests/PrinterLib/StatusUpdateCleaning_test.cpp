/*
 * Checks how the update cycle times a cleaning: when the start is stored, how the elapsed seconds
 * are derived from it, and what restarts or stops the timer. Each test scripts printer states,
 * runs Update, and reads the start from the printer info and the elapsed time from the stored
 * reply. To simulate time passing, a test moves the start back and then runs Update again.
 */
#include <gtest/gtest.h>

#include <string>

#include "PrinterLib/StatusReply.h"
#include "messaging/JsonKeyConstants.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"

namespace PrinterLib {
namespace {

using simtest::StatusUpdatePrinter;

// What the store holds while no cleaning is timed.
constexpr double kNotTimed = -9223372036.854776;

// Elapsed time is simulated by moving the stored start back.
class StatusUpdateCleaningTest : public ::testing::Test {
protected:
    // Gives the first update a stored status to compare with.
    void SetUp() override { p.StoreCurrentStatus(); }

    double Start() const { return p.printer.info.GetNumber(JsonKey::cleaningstart_timepoint); }
    void StartedSecondsAgo(double seconds) {
        // Overwrites the start that an earlier Update stored, so it has to come after that Update
        // and before the one whose elapsed time is checked.
        p.printer.info.SetValue(JsonKey::cleaningstart_timepoint,
                                StatusUpdatePrinter::MonotonicSeconds() - seconds);
    }
    int Elapsed() const { return p.Stored()->GetCleaningElapsed(); }

    StatusUpdatePrinter p;
};

TEST_F(StatusUpdateCleaningTest, CleaningIsTimedFromItsFirstUpdateAndCappedAtItsLength) {
    p.Script(R"([{"status": 7, "cleaning_time": 120}])");
    const double before = StatusUpdatePrinter::MonotonicSeconds();
    p.Update();
    // The exact start is unknown, so it is bracketed by clock readings taken before and after the
    // update.
    EXPECT_GE(Start(), before);
    EXPECT_LE(Start(), StatusUpdatePrinter::MonotonicSeconds());
    EXPECT_EQ(Elapsed(), 0);

    StartedSecondsAgo(30);
    simtest::UpdateOutputs out = p.Update();
    EXPECT_EQ(Elapsed(), 30);
    EXPECT_EQ(picojson::value(out.status["cleaningInfo"]).serialize(),
              R"({"cleaning":{"elapsedSeconds":30,"totalSeconds":120}})");

    // 200 seconds is past the scripted length of 120, so the elapsed time stops at 120.
    StartedSecondsAgo(200);
    p.Update();
    EXPECT_EQ(Elapsed(), 120);
}

TEST_F(StatusUpdateCleaningTest, InitializingIsTimedLikeCleaning) {
    p.Script(R"([{"status": 15, "cleaning_time": 60}])");
    p.Update();
    StartedSecondsAgo(12);
    p.Update();
    EXPECT_EQ(Elapsed(), 12);
}

TEST_F(StatusUpdateCleaningTest, NewCleaningLengthStartsTheTimerAgain) {
    p.Script(R"([{"status": 7, "cleaning_time": 120}])");
    p.Update();
    StartedSecondsAgo(40);
    p.Update();
    ASSERT_EQ(Elapsed(), 40);

    // The status stays 7 and only the length changes, so the 40 seconds already counted are
    // dropped because of the new length alone.
    p.Change(R"({"cleaning_time": 90})");
    const double before = StatusUpdatePrinter::MonotonicSeconds();
    p.Update();
    EXPECT_GE(Start(), before);
    EXPECT_EQ(Elapsed(), 0);
}

TEST_F(StatusUpdateCleaningTest, OtherStatusStopsTheTimer) {
    // The second state keeps the cleaning time of 120, so it is the status, not a missing length,
    // that stops the timer.
    p.Script(R"([{"status": 7, "cleaning_time": 120}, {"status": 4, "cleaning_time": 120}])");
    p.Update();
    StartedSecondsAgo(40);
    p.Step();
    p.Update();
    EXPECT_DOUBLE_EQ(Start(), kNotTimed);
    EXPECT_EQ(Elapsed(), 0);

    // The same state again reads the stored "not timed" start back.
    p.Update();
    EXPECT_DOUBLE_EQ(Start(), kNotTimed);
    EXPECT_EQ(Elapsed(), 0);
}

TEST_F(StatusUpdateCleaningTest, ContinuingCleaningWithoutAStoredStartIsNotTimed) {
    p.Script(R"([{"status": 7, "cleaning_time": 120}])");
    p.Update();
    p.printer.info.SetValue(JsonKey::cleaningstart_timepoint, 0.0);
    // Status and length stay the same, so the cleaning counts as continuing; the changed ink slots
    // make the new reply differ from the stored one.
    p.Change(R"({"ink_slots": [1]})");
    p.Update();
    // Proves that the new reply was stored, so the zero below comes from this update and not from
    // the first.
    EXPECT_EQ(p.Stored()->GetInkSlotStates(), (std::vector<int>{1}));
    EXPECT_EQ(Elapsed(), 0);
}

TEST_F(StatusUpdateCleaningTest, NoCleaningTimeMeansNotTimed) {
    p.Script(R"([{"status": 7}])");
    p.Update();
    EXPECT_DOUBLE_EQ(Start(), kNotTimed);
    EXPECT_EQ(Elapsed(), 0);
}

}  // namespace
}  // namespace PrinterLib

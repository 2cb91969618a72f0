/*
 * Checks how each query of the update cycle treats good, refused, cut and missing answers. Every
 * test starts from a stored status with eight set ink slots and error 7, changes the simulator's
 * state, runs an update or GetLongTermInfo, and then checks the stored reply, the exchanges and
 * the log. The failure rules differ by query: ink slot states carry over, error codes become
 * empty, and an unreadable status becomes an offline copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "messaging/JsonKeyConstants.h"
#include "support/Base64.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"

namespace PrinterLib {
namespace {

using simtest::StatusUpdatePrinter;
using Names = std::vector<std::string>;
using Ints = std::vector<int>;

// Unpadded, to match the form in which the log shows requests and replies.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    return Base64Encode(bytes, 0, nullptr, false);
}

std::vector<std::uint8_t> TunnelledReply(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

class StatusUpdateQueriesTest : public ::testing::Test {
protected:
    // The helper contains a fatal assertion, which by itself would leave only the helper. The
    // wrapper makes SetUp stop too, and the test body is then skipped.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(p.StoreEightSetInkSlots()); }

    StatusUpdatePrinter p;
};

struct SlotCase {
    const char* name;
    // A JSON object merged into the current state, so members it does not name keep their values
    // from the set-up.
    const char* members;
    Ints states;
};

class InkSlotTest : public StatusUpdateQueriesTest,
                    public ::testing::WithParamInterface<SlotCase> {};

TEST_P(InkSlotTest, StatesComeFromTheReplyOrCarryOver) {
    p.Change(GetParam().members);
    // The update succeeds even when the ink slot query is refused or its reply is cut.
    EXPECT_EQ(p.Update().rc, PIOErr::OK);
    // Eight ones can only be the carried states, because no reply scripted in these cases reads as
    // eight slots.
    EXPECT_EQ(p.Stored()->GetInkSlotStates(), GetParam().states);
}

// The case names become part of the test names, so they must be unique and contain no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Replies, InkSlotTest,
    ::testing::Values(SlotCase{"read", R"({"ink_slots": [1, 0, 1]})", {1, 0, 1}},
                      SlotCase{"countZeroClears", R"({"ink_slots": []})", {}},
                      SlotCase{"refusedCarries", R"({"ink_slots": null})", Ints(8, 1)},
                      // Count 5 with two states and the end: fits no form.
                      SlotCase{"shortCarries",
                               R"({"ink_slot_reply": "40424443205053)"
                               R"(0d0a65783a000501003b0c"})",
                               Ints(8, 1)},
                      // Count 3, two states and no end.
                      SlotCase{"cutCarries",
                               R"({"ink_slot_reply": "40424443205053)"
                               R"(0d0a65783a00030100"})",
                               Ints(8, 1)}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return info.param.name; });

TEST_F(StatusUpdateQueriesTest, RefusedInkSlotQueryIsLoggedWithBothSides) {
    p.Change(R"({"ink_slots": null})");
    p.Update();
    EXPECT_TRUE(p.printer.log.Has(
        "GetInkSlotState",
        "Parse error ReplyResult NA. Request: " + Base64(simtest::kInkSlotCommand) +
            " Reply: " + Base64(TunnelledReply("ex:NA;\x0c"))))
        << p.printer.log.Text();
}

struct ErrorCase {
    const char* name;
    const char* members;
    Ints codes;
};

class ErrorCodeTest : public StatusUpdateQueriesTest,
                      public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorCodeTest, CodesAreTheCountedBytesAndNothingBeyondTheReply) {
    p.Change(GetParam().members);
    p.Update();
    // The set-up stored error 7, so an empty list shows that old codes are not carried over,
    // unlike ink slot states.
    EXPECT_EQ(p.Stored()->GetErrorCodes(), GetParam().codes);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ErrorCodeTest,
    ::testing::Values(ErrorCase{"read", R"({"errors": [4, 9]})", {4, 9}},
                      ErrorCase{"none", R"({"errors": []})", {}},
                      ErrorCase{"refusedLeavesNone", R"({"errors": null})", {}},
                      // Count 5, one code, no end: cut to the one code.
                      ErrorCase{
                          "cut", R"({"error_reply": "404244432050530d0a65783a30300504"})", {4}}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST_F(StatusUpdateQueriesTest, TransportFailuresAreLoggedByCommandAndChangeNoResult) {
    // A date of 0 makes the long-term query due in this update; the other exchange lists here show
    // that it is otherwise not asked after the set-up.
    p.printer.info.SetValue(JsonKey::longterminfo_date, 0.0);
    p.printer.sim.Fault("d4", "nosuch", 0, 4);
    const simtest::UpdateOutputs out = p.Update();
    // Failed queries are only logged: the status itself was read, so the result and the interval
    // stay those of a normal update.
    EXPECT_EQ(out.rc, PIOErr::OK);
    EXPECT_EQ(out.interval, 10);
    EXPECT_EQ(p.Exchanges(), (Names{"status", "ink", "errors", "longterm"}));
    const std::string reason = MakeString(PIOErr::PrinterReply);
    EXPECT_TRUE(p.printer.log.Has("GetInkSlotState", "ex0147 error " + reason))
        << p.printer.log.Text();
    EXPECT_TRUE(p.printer.log.Has("UpdatePrinterStatus", "ex060140 error " + reason));
    EXPECT_TRUE(p.printer.log.Has("GetLongTermInfo", "ex4A error " + reason));
    // The two failures end differently: the slot states come from the previous reply, while the
    // error codes are left empty.
    EXPECT_EQ(p.Stored()->GetInkSlotStates(), Ints(8, 1));
    EXPECT_TRUE(p.Stored()->GetErrorCodes().empty());
    // The date is not moved on by a failed read.
    EXPECT_EQ(p.printer.info.GetNumber(JsonKey::longterminfo_date), 0);
}

TEST_F(StatusUpdateQueriesTest, UnreadableStatusIsAnOfflineCopyAndSkipsTheErrorQuery) {
    const auto old = p.Stored();
    p.Change(R"({"status_read": "refused"})");
    const simtest::UpdateOutputs out = p.Update();
    // The ink slots are still asked for, but the error query is skipped.
    EXPECT_EQ(p.Exchanges(), (Names{"status", "ink"}));
    EXPECT_EQ(out.interval, 20);
    ASSERT_NE(p.Stored(), old);
    EXPECT_EQ(p.Stored()->GetStatusText(), "Offline");
    EXPECT_EQ(p.Stored()->GetStatusCode(), STATUS_CODE_Offline);
    EXPECT_FALSE(p.Stored()->IsOfflineBusy());
    // The codes come with the copy of the old reply, so error 7 survives although nothing was
    // asked.
    EXPECT_EQ(p.Stored()->GetErrorCodes(), old->GetErrorCodes());
    EXPECT_EQ(out.status.at("status").to_str(), "Offline");
    EXPECT_TRUE(p.printer.log.Has("UpdatePrinterStatus",
                                  "status error: " + MakeString(PIOErr::PrinterReply)))
        << p.printer.log.Text();

    // Still unreadable: the copy of the copy is the same, nothing is stored.
    const auto copy = p.Stored();
    const picojson::object passed = {{"untouched", picojson::value(true)}};
    // With nothing new to store, the status output is left exactly as the caller passed it.
    EXPECT_EQ(p.Update(passed).status, passed);
    EXPECT_EQ(p.Stored(), copy);
}

TEST_F(StatusUpdateQueriesTest, BlockShorterThanItsLengthIsLoggedAndReportsNoStatus) {
    // Length 5, two body bytes.
    p.Change(R"({"status_block": "05000104"})");
    const simtest::UpdateOutputs out = p.Update();
    EXPECT_TRUE(p.printer.log.Has("UpdatePrinterStatus", "status parse failed"))
        << p.printer.log.Text();
    // Unlike after a refused read, the error query is still sent here, although the block could
    // not be parsed.
    EXPECT_EQ(p.Exchanges(), (Names{"status", "ink", "errors"}));
    EXPECT_EQ(out.interval, 20);
    // The stored reply is replaced by one without a block, not by an offline copy of the old one.
    EXPECT_FALSE(p.Stored()->HasReply());
}

TEST_F(StatusUpdateQueriesTest, LongTermCountersAreUnsignedLittleEndian) {
    // 4294967295 is FFFFFFFFh and would come out as -1 if read as signed. 66051 is 00010203h, sent
    // as 03 02 01 00; read in the wrong byte order it would be 50462976.
    p.Change(R"({"long_term": [4294967295, 66051, 5]})");
    picojson::object result = {{"kept", picojson::value(true)}};
    EXPECT_EQ(p.printer.sequence->GetLongTermInfo(*p.printer.io, p.printer.info, *p.printer.spec,
                                                  picojson::object(), result),
              PIOErr::OK);
    // A picojson object is a sorted map, so the text has its keys in alphabetical order, with the
    // caller's "kept" among them.
    EXPECT_EQ(picojson::value(result).serialize(),
              R"({"cleaningInfo":4294967295,"cleaningLength":66051,"cleaningPages":5,)"
              R"("jobData":{},"kept":true,"monitoring":{}})");
    // The set-up forgot its own exchanges, so this is the complete list: one command and no status
    // read.
    EXPECT_EQ(p.printer.D4Commands(),
              (std::vector<std::vector<std::uint8_t>>{simtest::kLongTermCommand}));
}

TEST_F(StatusUpdateQueriesTest, LongTermReplyOfNoFormLeavesTheResultAndIsLogged) {
    // The same refusal after a header line is not recognised as one: the log says FAILED, where
    // the bare "ex:NA;" of the ink slot test gives NA.
    const std::string headerRefusal = "@BDC PS\r\nex:NA;\x0c";
    p.Change(R"({"long_term_reply": ")" + snmptest::Hex(TunnelledReply(headerRefusal)) + "\"}");
    picojson::object result = {{"kept", picojson::value(true)}};
    const picojson::object before = result;
    EXPECT_EQ(p.printer.sequence->GetLongTermInfo(*p.printer.io, p.printer.info, *p.printer.spec,
                                                  picojson::object(), result),
              PIOErr::PrinterReply);
    EXPECT_EQ(result, before);
    EXPECT_TRUE(p.printer.log.Has(
        "GetLongTermInfo",
        "Parse error ReplyResult FAILED. Request: " + Base64(simtest::kLongTermCommand) +
            " Reply: " + Base64(TunnelledReply(headerRefusal))))
        << p.printer.log.Text();

    // Non-zero values, so that the reset is visible. This overload clears its counters on failure,
    // while the one above leaves its result untouched.
    NoticeCleaningInfo counters{1, 2, 3};
    EXPECT_EQ(p.printer.sequence->GetLongTermInfo(*p.printer.io, *p.printer.spec, counters),
              PIOErr::PrinterReply);
    EXPECT_EQ(counters, NoticeCleaningInfo{});
}

}  // namespace
}  // namespace PrinterLib

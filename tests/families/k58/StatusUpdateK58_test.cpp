/*
 * Runs whole status updates against a simulated printer and checks what the K58 sequence asks,
 * stores, logs and reports as JSON. Most tests start from a stored reply with eight set ink slots,
 * change the simulated printer's answers with Change, call Update, and then look at the exchanges
 * or at the stored reply. The ink slot query is the recurring subject: its place after the error
 * details, and what happens to the stored states when it fails. The last test skips the printer
 * and converts a hand-made reply block directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "families/k58/VerrinSequenceK58.h"
#include "messaging/JsonKeyConstants.h"
#include "support/MakeString.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"

namespace PrinterLib {
namespace {

using simtest::StatusUpdatePrinter;
using Names = std::vector<std::string>;
using Ints = std::vector<int>;

class StatusUpdateK58Test : public ::testing::Test {
protected:
    // The stored states begin as eight ones, so a carried-over state differs from a cleared or
    // newly read one. A fatal failure here keeps the test body from running on a printer that was
    // not prepared.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(p.StoreEightSetInkSlots()); }

    StatusUpdatePrinter p;
};

TEST_F(StatusUpdateK58Test, InkSlotsAreAskedAfterTheErrorDetails) {
    p.Change(R"({"ink_slots": [1, 0, 1, 1, 1, 1, 1, 1]})");
    EXPECT_EQ(p.Update().rc, PIOErr::OK);
    const Names exchanges = p.Exchanges();
    ASSERT_GE(exchanges.size(), 3u);
    // Only the first three exchanges are fixed; others may follow.
    EXPECT_EQ(Names(exchanges.begin(), exchanges.begin() + 3), Names({"status", "errors", "ink"}));
    EXPECT_EQ(p.Stored()->GetInkSlotStates(), Ints({1, 0, 1, 1, 1, 1, 1, 1}));
}

TEST_F(StatusUpdateK58Test, FailedStatusReadStillAsksTheInkSlots) {
    // With the status read refused, the error details are skipped and the stored status becomes
    // Offline. The ink slots are asked all the same, and their new states are stored with it.
    p.Change(R"({"status_read": "refused", "ink_slots": [0, 0, 1, 1, 1, 1, 1, 1]})");
    p.Update();
    const Names exchanges = p.Exchanges();
    ASSERT_FALSE(exchanges.empty());
    EXPECT_EQ(exchanges.back(), "ink");
    EXPECT_EQ(std::count(exchanges.begin(), exchanges.end(), "errors"), 0);
    EXPECT_EQ(p.Stored()->GetStatusCode(), STATUS_CODE_Offline);
    EXPECT_EQ(p.Stored()->GetInkSlotStates(), Ints({0, 0, 1, 1, 1, 1, 1, 1}));
}

// The members are one JSON object as text, and the states are those expected in the stored reply
// after the update.
struct SlotCase {
    const char* name;
    const char* members;
    Ints states;
};

class K58InkSlotTest : public StatusUpdateK58Test,
                       public ::testing::WithParamInterface<SlotCase> {};

TEST_P(K58InkSlotTest, StatesComeFromTheAnswerOrCarryOver) {
    // An error code keeps the reply changed, so every case is stored.
    p.Change(std::string(R"({"errors": [9], )") + (GetParam().members + 1));
    p.Update();
    EXPECT_EQ(p.Stored()->GetInkSlotStates(), GetParam().states);
}

// An answer and a refusal differ: an empty answer replaces the eight stored ones with nothing,
// while a refusal leaves them. If the count and the states sent disagree, the smaller number wins,
// so count 5 with two states stores {0, 1}.
INSTANTIATE_TEST_SUITE_P(
    Answers, K58InkSlotTest,
    ::testing::Values(SlotCase{"read", R"({"ink_slots": [1, 0, 1]})", {1, 0, 1}},
                      SlotCase{"countZeroClears", R"({"ink_slots": []})", {}},
                      SlotCase{"refusedCarries", R"({"ink_slots": null})", Ints(8, 1)},
                      // A refusal with its four echo bytes is no answer of two counts.
                      SlotCase{"echoedRefusalCarries",
                               R"({"ink_slot_reply": "404244432050530d0a65783a004700004e413b0c"})",
                               Ints(8, 1)},
                      // Count 3 with five states: the first three.
                      SlotCase{"countCutsTheStates",
                               R"({"ink_slot_reply": "404244432050530d0a65783a0803010001013b0c"})",
                               {1, 0, 1}},
                      // Count 5 with two states: only what is there.
                      SlotCase{"countBeyondTheStates",
                               R"({"ink_slot_reply": "404244432050530d0a65783a080500013b0c"})",
                               {0, 1}}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return info.param.name; });

// Every line of the update, the ink slot query's included, is the update's,
// and a refusal is logged with its result alone.
TEST(StatusUpdateK58LogTest, QueryFailuresAreLoggedAsTheUpdateWithTheResultOnly) {
    struct Case {
        const char* members;
        int failedSends;  // D4 commands that get no answer
        Names lines;      // the update's lines, in order
    };
    const std::string unanswered = MakeString(PIOErr::PrinterReply);
    // Two refused queries log the same text twice, so the comparison also proves that neither line
    // is lost. Queries left unanswered log their command and the error instead.
    const Case cases[] = {
        {R"({"ink_slots": null})", 0, {"Parse error ReplyResult NA"}},
        {R"({"errors": null})", 0, {"Parse error ReplyResult NA"}},
        {R"({"ink_slots": null, "errors": null})",
         0,
         {"Parse error ReplyResult NA", "Parse error ReplyResult NA"}},
        {R"({})", 2, {"ex060140 error " + unanswered, "ex0147 error " + unanswered}},
    };
    for (const Case& c : cases) {
        // A new printer per case keeps the log free of earlier lines.
        simtest::StatusUpdatePrinter printer;
        printer.StoreCurrentStatus();
        printer.Change(c.members);
        if (c.failedSends > 0) printer.printer.sim.Fault("d4", "nosuch", 0, c.failedSends);
        printer.Update();
        EXPECT_EQ(printer.printer.log.MessagesOf("UpdatePrinterStatus"), c.lines)
            << c.members << "\n"
            << printer.printer.log.Text();
        // The query must not log under a name of its own; a line there would be absent from the
        // update's list.
        EXPECT_TRUE(printer.printer.log.MessagesOf("GetInkSlotState").empty()) << c.members;
    }
}

TEST_F(StatusUpdateK58Test, StatusObjectOfTheFamily) {
    // Record 40 is 0x28, the printer unit bits. Tank code 105 is 'i', which gives unknown, while
    // error 46 gives end to the tank at 60.
    p.Change(R"({"heater": [0, 0, 35, false], "tanks": [60, 105], )"
             R"("records": [[40, "088003"], [73, "011027"], [82, "00073412"]], )"
             R"("errors": [46]})");
    const simtest::UpdateOutputs out = p.Update();
    const picojson::value status(out.status);
    EXPECT_EQ(status.get("heater").get("heaters").get(0).get("state").to_str(), "settingDisable");
    EXPECT_EQ(status.get("heater").get("unit").to_str(), "c");
    const picojson::value& info = status.get("printerInfo");
    EXPECT_TRUE(info.get("PWEnabled").get<bool>());
    EXPECT_EQ(info.get("headMode").get<double>(), 1);
    EXPECT_TRUE(info.get("reelEnabled").get<bool>());
    EXPECT_TRUE(info.get("rollEnabled").get<bool>());
    ASSERT_EQ(status.get("tanks").get<picojson::array>().size(), 2u);
    EXPECT_TRUE(status.get("tanks").get(0).get("state").get("end").get<bool>());
    EXPECT_TRUE(status.get("tanks").get(1).get("state").get("unknown").get<bool>());
    // Records 7, 5, 3, 1, 6, 4, 2, 0 of the printer's colour names 1 to 8.
    const picojson::array& inks = status.get("inkInfo").get<picojson::array>();
    ASSERT_EQ(inks.size(), 8u);
    std::vector<double> names;
    for (const picojson::value& ink : inks) names.push_back(ink.get("colorName").get<double>());
    EXPECT_EQ(names, std::vector<double>({8, 6, 4, 2, 7, 5, 3, 1}));

    // Without a heater record the "heater" member is still there, as an empty object. One byte of
    // record 40 is too short for the head mode bit, so the mode falls back to 2.
    p.Change(R"({"heater": null, "records": [[40, "00"]]})");
    const picojson::value bare(p.Update().status);
    EXPECT_TRUE(bare.get("heater").get<picojson::object>().empty());
    EXPECT_EQ(bare.get("printerInfo").get("headMode").get<double>(), 2);
    EXPECT_FALSE(bare.get("printerInfo").get("rollEnabled").get<bool>());
}

TEST(StatusJsonK58Test, HeaterStateNames) {
    VerrinSequenceK58 sequence(testutil::ProgramFamily());
    const auto heaterState = [&sequence](std::uint8_t setting, std::uint8_t current,
                                         std::uint8_t flags) {
        // Two records, each as id, length and data: 0x01 with one byte, then 0x2E with ten, of
        // which seven are zeros and the last three are the arguments.
        const std::vector<std::uint8_t> body = {0x01, 1, 4, 0x2E, 10,      0,       0,    0,
                                                0,    0, 0, 0,    setting, current, flags};
        auto reply = testutil::ProgramFamily().NewStatusReply();
        // The block starts with the body's length, low byte first. The body is 3 + 12 = 15 bytes;
        // the high byte is fixed at 0, so a body over 255 bytes would need it computed.
        std::vector<std::uint8_t> block = {static_cast<std::uint8_t>(body.size()), 0};
        block.insert(block.end(), body.begin(), body.end());
        reply->SetReply(block.data(), static_cast<int>(block.size()), 0);
        picojson::object out;
        sequence.MakeStatusJson(*reply, out);
        return picojson::value(out).get("heater").get("heaters").get(0).get("state").to_str();
    };
    // Setting 0, setting 1 and a current value of 0 are decided before the flag, which only
    // separates "transit" from "ok".
    EXPECT_EQ(heaterState(0, 30, 0), "settingDisable");
    EXPECT_EQ(heaterState(1, 30, 0), "off");
    EXPECT_EQ(heaterState(5, 0, 0), "unknown");
    EXPECT_EQ(heaterState(5, 30, 1), "transit");
    EXPECT_EQ(heaterState(5, 30, 0), "ok");
}

}  // namespace
}  // namespace PrinterLib

/*
 * Checks that a StatusReply decodes record bytes by the StatusRules it was made with. A row pairs
 * TestRules or Neutral with raw data; Fill loads the records, a Get or Parse call decodes them,
 * and the result code is compared along with what was decoded. Ink state and tank rows go through
 * the shared parameterised tests. The later cases follow the rules object through reply copies,
 * the family that makes replies and the JSON from VerrinSequence.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "PrinterLib/StatusRules.h"
#include "PrinterLib/VerrinSequence.h"
#include "tests/PrinterLib/StatusReplyBlock.h"
#include "tests/PrinterLib/StatusRuleCases.h"
#include "tests/PrinterLib/StatusTestFamily.h"

namespace PrinterLib {
namespace {

using statustest::Bytes;
using statustest::CaseName;
using statustest::Fill;
using statustest::InkStateCase;
using statustest::InkStateTest;
using statustest::TankCase;
using statustest::TankTest;

using F = InkStateFlags;

// Both names are references, so the address comparisons further down check for this very object,
// not an equal copy.
const StatusRules& TestRules = statustest::TestStatusRules();
const StatusRules& Neutral = StatusRules::Neutral();

// Record 0Fh with entry size 4 and dataBytes data bytes (the size byte
// included), every other byte 50. Every family's lengths are in the
// families' own table.
struct InkCountCase {
    const char* name;
    const StatusRules* rules;
    // At least 1, because the entry size is written over the first byte.
    int dataBytes;
    PIOErr result;
    size_t inks;
};

class InkCountTest : public ::testing::TestWithParam<InkCountCase> {};

// The count is (dataBytes - 1) / 4: 17 bytes give 4 entries, 25 give 6. Six entries are answered
// with PrinterReply under both rule sets, yet the list still holds them.
TEST_P(InkCountTest, CountIsTheLengthOverTheEntrySize) {
    const InkCountCase& c = GetParam();
    // Parentheses make dataBytes copies of 50; braces would ask for a list of two elements.
    Bytes data(c.dataBytes, 50);
    data[0] = 4;
    StatusReply reply(*c.rules);
    ASSERT_TRUE(Fill(reply, {{0x01, {4}}, {0x0F, data}}));
    std::vector<InkInfo> inks;
    EXPECT_EQ(reply.GetInkInfo(inks), c.result);
    EXPECT_EQ(inks.size(), c.inks);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, InkCountTest,
    ::testing::Values(InkCountCase{"testFour", &TestRules, 17, PIOErr::OK, 4},
                      InkCountCase{"testSix", &TestRules, 25, PIOErr::PrinterReply, 6},
                      InkCountCase{"neutralSix", &Neutral, 25, PIOErr::PrinterReply, 6}),
    CaseName<InkCountCase>);

// Record entries 0 to 3 stand at list positions 3, 1, 0, 2; their warnings
// and slot states go with them.
INSTANTIATE_TEST_SUITE_P(Rules, InkStateTest,
                         ::testing::ValuesIn(std::vector<InkStateCase>{
                             {"permuted",
                              &TestRules,
                              0,
                              {32},
                              {40, 44},
                              {1, 1, 0, 1},
                              {0, 's', 50, 'n'},
                              {F::Standby, F::Cleaning, F::Plain | F::Unlock, F::End | F::Low},
                              {50, 's', 'n', 0}},
                             {"permutedWarnings",
                              &TestRules,
                              4,
                              {32},
                              {41, 43},
                              {1, 1, 1, 1},
                              {50, 50, 50, 'n'},
                              {0, F::Cleaning | F::Low, F::Plain | F::Error | F::Low, 0},
                              {50, 50, 'n', 50}},
                         }),
                         CaseName<InkStateCase>);

// In anyCount each tank gets Low and End, while 'i' adds Unknown and 's' adds Initializer to its
// own tank only. noTanks needs the old entry dropped from the list, and neutralOne expects one
// tank without flags beside its PrinterReply.
INSTANTIATE_TEST_SUITE_P(
    Rules, TankTest,
    ::testing::Values(
        TankCase{"anyCount",
                 &TestRules,
                 {'i', 's', 10},
                 {30},
                 {31},
                 PIOErr::OK,
                 {F::Low | F::End | F::Unknown, F::Low | F::End | F::Initializer, F::Low | F::End}},
        TankCase{"unknownError", &TestRules, {10}, {}, {32}, PIOErr::OK, {F::Unknown}},
        TankCase{"noTanks", &TestRules, {}, {}, {}, PIOErr::OK, {}},
        TankCase{"neutralOne", &Neutral, {60}, {34}, {}, PIOErr::PrinterReply, {0}}),
    CaseName<TankCase>);

// The rows differ only in the eighth and ninth data bytes and in the rules. An eighth byte of 0
// reads as SettingDisable and 1 as Off; with 50 there, a ninth byte of 0 gives Unknown and 30
// gives Transit. The last row repeats the heating bytes under Neutral, which refuses them.
TEST(StatusRulesTest, HeaterStatesFromTheRulesMap) {
    struct Case {
        const char* name;
        const StatusRules* rules;
        Bytes data;
        PIOErr result;
        // Not compared when result is an error.
        int state;
    };
    const std::vector<Case> cases = {
        {"fixed setting",
         &TestRules,
         {1, 0, 0, 0, 0, 0, 0, 0, 30, 1},
         PIOErr::OK,
         HeaterInfo::SettingDisable},
        {"off setting", &TestRules, {1, 0, 0, 0, 0, 0, 0, 1, 30, 1}, PIOErr::OK, HeaterInfo::Off},
        {"cold", &TestRules, {1, 0, 0, 0, 0, 0, 0, 50, 0, 1}, PIOErr::OK, HeaterInfo::Unknown},
        {"heating", &TestRules, {1, 0, 0, 0, 0, 0, 0, 50, 30, 1}, PIOErr::OK, HeaterInfo::Transit},
        {"no heater", &Neutral, {1, 0, 0, 0, 0, 0, 0, 50, 30, 1}, PIOErr::PrinterReply, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply(*c.rules);
        ASSERT_TRUE(Fill(reply, {{0x2E, c.data}}));
        // Start values that show what the call wrote: unit goes to 0 on failure and 1 on success,
        // and a successful read replaces the two entries with one.
        int unit = 7;
        std::vector<HeaterInfo> heaters(2);
        EXPECT_EQ(reply.GetHeaterInfo(unit, heaters), c.result);
        if (c.result != PIOErr::OK) {
            EXPECT_EQ(unit, 0);
            EXPECT_EQ(heaters.size(), 2u);  // a failed read leaves the list alone
            continue;
        }
        EXPECT_EQ(unit, 1);
        ASSERT_EQ(heaters.size(), 1u);
        EXPECT_EQ(heaters[0].state, c.state);
    }
}

// TestRules refuses 14 bytes and accepts 15. Bank 5 is the eleventh byte of the record.
TEST(StatusRulesTest, MediaRecordNeedsTheRulesLength) {
    const Bytes twelve = {0, 0x34, 0x12, 3, 4, 1, 0x10, 0x27, 0x08, 0x01, 5, 11};
    StatusReply test(TestRules);
    ASSERT_TRUE(Fill(test, {{0x3F, statustest::Cat(twelve, {0, 0})}}));
    EXPECT_EQ(test.ParseMediaRecord(), PIOErr::PrinterReply);
    EXPECT_EQ(test.GetCurrentBank(), -1);
    ASSERT_TRUE(Fill(test, {{0x3F, statustest::Cat(twelve, {0, 0, 0})}}));
    EXPECT_EQ(test.ParseMediaRecord(), PIOErr::OK);
    EXPECT_EQ(test.GetCurrentBank(), 5);

    // Below the bytes the values come from, whatever the rules say.
    StatusRules shortRules;
    // A minimum of 3 would let the 11 bytes below through if the rules alone decided.
    shortRules.mediaRecordMin = 3;
    StatusReply reply(shortRules);
    ASSERT_TRUE(Fill(reply, {{0x3F, Bytes(twelve.begin(), twelve.end() - 1)}}));
    EXPECT_EQ(reply.ParseMediaRecord(), PIOErr::PrinterReply);
}

TEST(StatusRulesTest, RepliesKeepTheirRulesAndInitialSlotStates) {
    StatusReply reply(TestRules);
    EXPECT_EQ(&reply.Rules(), &TestRules);
    // The slot states start from the rules too: four zeros here, an empty list under Neutral,
    // which a reply made without rules falls back to.
    EXPECT_EQ(reply.GetInkSlotStates(), std::vector<int>(4, 0));
    const StatusReply copy = reply;
    EXPECT_EQ(&copy.Rules(), &TestRules);
    EXPECT_EQ(&StatusReply().Rules(), &Neutral);
    EXPECT_TRUE(StatusReply().GetInkSlotStates().empty());

    // A fresh reply of these rules has every ink on standby (colour name 2,
    // at list position 1, is also being cleaned).
    ASSERT_TRUE(Fill(reply, {{0x0F, statustest::InkRecord({50, 50, 50, 50})}}));
    std::vector<InkInfo> inks;
    ASSERT_EQ(reply.GetInkInfo(inks), PIOErr::OK);
    // The outer parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(statustest::Words(inks), (std::vector<uint64_t>{F::Standby, F::Standby | F::Cleaning,
                                                              F::Standby, F::Standby}));
}

TEST(StatusRulesTest, FamilyMakesRepliesOfItsRules) {
    EXPECT_EQ(&statustest::StatusFamily().NewStatusReply()->Rules(), &TestRules);
    const Family plain("PLN", {}, ModelTraits{}, 1);
    EXPECT_EQ(&plain.GetStatusRules(), &Neutral);
    EXPECT_EQ(&plain.NewStatusReply()->Rules(), &Neutral);
}

// The two replies hold the same record and differ only in extra, so that field has to take part in
// Equals and Differs and travel with Assign and SetAsCopy.
TEST(StatusRulesTest, FamilyValuesTakePartInEqualsAndCopies) {
    statustest::ExtraValueReply a(TestRules), b(TestRules);
    ASSERT_TRUE(Fill(a, {{0x01, {4}}}));
    ASSERT_TRUE(Fill(b, {{0x01, {4}}}));
    EXPECT_TRUE(a.Equals(b));
    b.extra = 7;
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(b.Differs(a));

    statustest::ExtraValueReply copy(TestRules);
    ASSERT_TRUE(copy.Assign(b, 0));
    EXPECT_EQ(copy.extra, 7);
    EXPECT_TRUE(copy.Equals(b));
    statustest::ExtraValueReply offline(TestRules);
    ASSERT_TRUE(offline.SetAsCopy(b, STATUS_CODE_Offline));
    EXPECT_EQ(offline.extra, 7);
}

TEST(StatusRulesTest, StatusJsonHeaterByTheFamilyRules) {
    StatusReply reply(TestRules);
    ASSERT_TRUE(Fill(reply, {{0x01, {4}}, {0x2E, {0, 0, 0, 0, 0, 0, 0, 0, 30, 1}}}));
    // Reads the state of the first heater; at() throws when a member is missing, which GoogleTest
    // reports as a failure.
    const auto heaterState = [](const picojson::object& out) {
        const picojson::object& heater = out.at("heater").get<picojson::object>();
        return heater.at("heaters").get<picojson::array>().at(0).get("state").to_str();
    };
    picojson::object out;
    ASSERT_EQ(VerrinSequence(statustest::StatusFamily()).MakeStatusJson(reply, out), PIOErr::OK);
    EXPECT_EQ(heaterState(out), "fixed");

    // With 50 and 30 in the eighth and ninth bytes the last byte decides: 0 is named fine, 1 is
    // the transit state.
    ASSERT_TRUE(Fill(reply, {{0x01, {4}}, {0x2E, {0, 0, 0, 0, 0, 0, 0, 50, 30, 0}}}));
    // Cleared so that a state left from the previous run cannot satisfy the next check.
    out.clear();
    VerrinSequence(statustest::StatusFamily()).MakeStatusJson(reply, out);
    EXPECT_EQ(heaterState(out), "fine");
    ASSERT_TRUE(Fill(reply, {{0x01, {4}}, {0x2E, {0, 0, 0, 0, 0, 0, 0, 50, 30, 1}}}));
    out.clear();
    VerrinSequence(statustest::StatusFamily()).MakeStatusJson(reply, out);
    EXPECT_EQ(heaterState(out), "unknown");  // transit has no name in these rules

    // A family without a heater reports no member for it.
    const Family plain("PLN", {}, ModelTraits{}, 1);
    // The reply still carries its heater record and TestRules, so the family given to
    // VerrinSequence decides whether the member appears.
    out.clear();
    ASSERT_EQ(VerrinSequence(plain).MakeStatusJson(reply, out), PIOErr::OK);
    EXPECT_EQ(out.count("heater"), 0u);
    EXPECT_EQ(out.count("printerInfo"), 1u);
}

}  // namespace
}  // namespace PrinterLib

/*
 * Checks how K58 status records become ink, tank, heater and paper values. The first half feeds
 * shared parameterized tests with rows that pair raw codes, errors, warnings and slot states with
 * the flags expected from the K58 rules. The second half fills a StatusReplyK58 with records by id
 * and reads them back through its getters, including records that are too short or absent. Ink
 * results come out in list order, not in record order, so an expected position has to be
 * translated through the mapping noted at the first case.
 */
#include <gtest/gtest.h>

#include <picojson.h>

#include <string>
#include <vector>

#include "families/k58/StatusReplyK58.h"
#include "families/k58/StatusRulesK58.h"
#include "tests/PrinterLib/StatusReplyBlock.h"
#include "tests/PrinterLib/StatusRuleCases.h"

namespace PrinterLib {
namespace {

using statustest::Bytes;
using statustest::CaseName;
using statustest::Fill;
using statustest::InkRecord;
using statustest::InkStateCase;
using statustest::InkStateTest;
using statustest::TankCase;
using statustest::TankTest;
using statustest::Words;

using F = InkStateFlags;

// The cases store &K58, so this stays a reference to the object StatusRulesK58 returns.
const StatusRules& K58 = StatusRulesK58();

// A plain level for every record: with awake slots and no errors or warnings it yields no flags.
const std::vector<int> kLevels = {50, 50, 50, 50, 50, 50, 50, 50};
// Slot state 1 for all eight slots; a 0 would add Standby to that slot's ink.
const std::vector<int> kAwake = {1, 1, 1, 1, 1, 1, 1, 1};

// The flags expected are in list order. In the remain code case 'g' is record 1, so its Nongenuine
// flag stands at entry 3. Judging by the case names, errors come before warnings. Error 32 adds
// Unlock only with status 0: 'n' then turns from Error into Unlock, while 'i' keeps Unknown and
// gains Unlock. Warning 16 + j sets Low on record j, so 16 marks entry 7, 23 marks entry 0, and
// 15, 24 and 27 mark nothing. Slot states follow the same mapping: slot 0 is entry 7.
INSTANTIATE_TEST_SUITE_P(
    K58, InkStateTest,
    ::testing::ValuesIn(std::vector<InkStateCase>{
        // Record j is list entry 7, 3, 6, 2, 5, 1, 4, 0.
        {"record order",
         &K58,
         4,
         {},
         {},
         kAwake,
         {1, 2, 3, 4, 5, 6, 7, 8},
         std::vector<std::uint64_t>(8, 0),
         {8, 6, 4, 2, 7, 5, 3, 1}},
        {"remain codes follow their record",
         &K58,
         4,
         {},
         {},
         kAwake,
         {0, 'g', 'i', 'n', 'r', 's', 'w', 50},
         {0, F::Plain | F::Initializer, F::Plain | F::Error, F::Plain | F::Nongenuine,
          F::Plain | F::Error, F::Plain | F::Error, F::Plain | F::Unknown, F::End}},
        {"unlocked in error 32",
         &K58,
         0,
         {32},
         {},
         kAwake,
         {'i', 'n', 50, 50, 50, 50, 50, 50},
         {0, 0, 0, F::Plain | F::Unlock, 0, 0, 0, F::Plain | F::Unknown | F::Unlock}},
        {"error 26 unlocks nothing",
         &K58,
         0,
         {26},
         {},
         kAwake,
         {'i', 'n', 50, 50, 50, 50, 50, 50},
         {0, 0, 0, F::Plain | F::Error, 0, 0, 0, F::Plain | F::Unknown}},
        {"error 32 without error status",
         &K58,
         4,
         {32},
         {},
         kAwake,
         {50, 'n', 50, 50, 50, 50, 50, 50},
         {0, 0, 0, F::Plain | F::Error, 0, 0, 0, 0}},
        {"warnings 16 to 23",
         &K58,
         4,
         {},
         {16, 23, 24, 15, 27},
         kAwake,
         kLevels,
         {F::Low, 0, 0, 0, 0, 0, 0, F::Low}},
        {"warning of record 1", &K58, 4, {}, {17}, kAwake, kLevels, {0, 0, 0, F::Low, 0, 0, 0, 0}},
        {"standby slot 7",
         &K58,
         4,
         {},
         {},
         {1, 1, 1, 1, 1, 1, 1, 0},
         kLevels,
         {F::Standby, 0, 0, 0, 0, 0, 0, 0}},
        {"standby slot 0",
         &K58,
         4,
         {},
         {},
         {0, 1, 1, 1, 1, 1, 1, 1},
         kLevels,
         {0, 0, 0, 0, 0, 0, 0, F::Standby}},
        // A state the printer never reported is no standby.
        {"short slot list", &K58, 4, {}, {}, {0, 1}, kLevels, {0, 0, 0, 0, 0, 0, 0, F::Standby}},
        {"no slot states", &K58, 4, {}, {}, {}, kLevels, std::vector<std::uint64_t>(8, 0)},
    }),
    CaseName<InkStateCase>);

// Here the warnings stand before the errors, the reverse of the ink cases. The number 34 depends
// on its list: as an error it makes each tank Unknown, as a warning it does not. Warning 34 with
// error 46 gives all three tanks Low and End, on top of what their own code says: 'i' adds
// Unknown, 's' adds Initializer and 10 adds nothing. No tanks in the record is still OK, with an
// empty result.
INSTANTIATE_TEST_SUITE_P(
    K58, TankTest,
    ::testing::Values(
        TankCase{"threeTanks",
                 &K58,
                 {'i', 's', 10},
                 {34},
                 {46},
                 PIOErr::OK,
                 {F::Low | F::End | F::Unknown, F::Low | F::End | F::Initializer, F::Low | F::End}},
        TankCase{
            "error34IsUnknown", &K58, {60, 60}, {}, {34}, PIOErr::OK, {F::Unknown, F::Unknown}},
        TankCase{"error45IsNothing", &K58, {60}, {}, {45}, PIOErr::OK, {0}},
        TankCase{"emptyRecord", &K58, {}, {34}, {46}, PIOErr::OK, {}}),
    CaseName<TankCase>);

// ---- The K58 reply.

TEST(StatusReplyK58Test, FreshReplyMarksEveryInkStandby) {
    // No slot states are set here, so the reply's initial eight zeros apply and turn every ink to
    // Standby.
    StatusReplyK58 reply(K58);
    ASSERT_TRUE(Fill(reply, {{0x01, {4}}, {0x0F, InkRecord(kLevels)}}));
    EXPECT_EQ(reply.GetInkSlotStates(), std::vector<int>(8, 0));
    std::vector<InkInfo> inks;
    ASSERT_EQ(reply.GetInkInfo(inks), PIOErr::OK);
    EXPECT_EQ(Words(inks), std::vector<std::uint64_t>(8, F::Standby));
}

TEST(StatusReplyK58Test, InkEntrySizeOutsideOneToSixIsRefused) {
    for (const std::uint8_t size : {0, 7, 255}) {
        StatusReplyK58 reply(K58);
        Bytes data = {size};
        // Room for eight entries of seven bytes, so size 7 is refused for its value and not for
        // missing data.
        data.resize(1 + 8 * 7, 50);
        ASSERT_TRUE(Fill(reply, {{0x0F, data}}));
        std::vector<InkInfo> inks;
        EXPECT_EQ(reply.GetInkInfo(inks), PIOErr::PrinterReply) << int(size);
        EXPECT_TRUE(inks.empty()) << int(size);
    }
    StatusReplyK58 reply(K58);
    // Six is the largest size accepted. The colour byte equals the record number, which shows the
    // reordering: entry 0 is record 7 and entry 7 is record 0. The last byte must arrive as
    // values[5].
    Bytes data = {6};
    for (int j = 0; j < 8; ++j) data.insert(data.end(), {std::uint8_t(j), 1, 50, 70, 5, 6});
    ASSERT_TRUE(Fill(reply, {{0x0F, data}}));
    std::vector<InkInfo> inks;
    ASSERT_EQ(reply.GetInkInfo(inks), PIOErr::OK);
    EXPECT_EQ(inks[0].GetColorName(), 7);
    EXPECT_EQ(inks[7].GetColorName(), 0);
    EXPECT_EQ(inks[7].values[5], 6);
    EXPECT_EQ(reply.GetInkSlotCount(), 8);
}

TEST(StatusReplyK58Test, InkSlotCount) {
    StatusReplyK58 none(K58);
    // -1 means that no ink record was read, as opposed to the 0 slots below.
    EXPECT_EQ(none.GetInkSlotCount(), -1);
    StatusReplyK58 six(K58);
    ASSERT_TRUE(Fill(six, {{0x0F, InkRecord({1, 2, 3, 4, 5, 6})}}));
    EXPECT_EQ(six.GetInkSlotCount(), 6);
    std::vector<InkInfo> inks;
    // Six entries are too few for the ink list: the call fails, yet the output still holds the
    // six.
    EXPECT_EQ(six.GetInkInfo(inks), PIOErr::PrinterReply);
    EXPECT_EQ(inks.size(), 6u);
    StatusReplyK58 zero(K58);
    // An entry size of 0 counts as no slots, though two more bytes follow it.
    ASSERT_TRUE(Fill(zero, {{0x0F, {0, 1, 2}}}));
    EXPECT_EQ(zero.GetInkSlotCount(), 0);
}

TEST(StatusReplyK58Test, ColourNineteenIsUnderCleaning) {
    StatusReplyK58 reply(K58);
    Bytes data = InkRecord({50, 0, 50, 50, 50, 50, 50, 50});
    // Entries start after the size byte and are four bytes long here, colour name first, so record
    // 1 begins at 1 + 4. The two records come out as entries 7 and 3.
    data[1] = 19;      // record 0: colour name 19, a level
    data[1 + 4] = 19;  // record 1: colour name 19, empty
    ASSERT_TRUE(Fill(reply, {{0x0F, data}}));
    // A new reply starts with all slots in state 0, so they are woken to keep Standby out of the
    // expected words.
    reply.SetInkSlotStates(kAwake);
    std::vector<InkInfo> inks;
    ASSERT_EQ(reply.GetInkInfo(inks), PIOErr::OK);
    EXPECT_EQ(inks[7].state.word, F::Cleaning);
    EXPECT_EQ(inks[3].state.word, F::Cleaning | F::End);
}

TEST(StatusReplyK58Test, HeaterStates) {
    struct Case {
        std::uint8_t setting, current, flags;
        int state;
    };
    // The order of the checks matters, and the first four cases all carry flag 1 to show it.
    // Setting 0 and setting 1 decide first, then a current value of 0 gives Unknown, and only
    // after that does the flag choose between Transit and Ok.
    for (const Case& c : {Case{0, 40, 1, HeaterInfo::SettingDisable},
                          Case{1, 40, 1, HeaterInfo::Off}, Case{5, 0, 1, HeaterInfo::Unknown},
                          Case{5, 40, 1, HeaterInfo::Transit}, Case{5, 40, 0, HeaterInfo::Ok}}) {
        StatusReplyK58 reply(K58);
        // Byte 0 is the unit; the setting, current value and flags are bytes 7, 8 and 9. All ten
        // are needed, so the nine-byte record below is refused.
        ASSERT_TRUE(Fill(reply, {{0x2E, {1, 0, 0, 0, 0, 0, 0, c.setting, c.current, c.flags}}}));
        int unit = -1;
        std::vector<HeaterInfo> heaters;
        ASSERT_EQ(reply.GetHeaterInfo(unit, heaters), PIOErr::OK);
        EXPECT_EQ(unit, 1);
        ASSERT_EQ(heaters.size(), 1u);
        EXPECT_EQ(heaters[0].state, c.state) << int(c.setting) << " " << int(c.current);
    }
    StatusReplyK58 shortRecord(K58);
    ASSERT_TRUE(Fill(shortRecord, {{0x2E, Bytes(9, 1)}}));
    int unit = 0;
    std::vector<HeaterInfo> heaters;
    EXPECT_EQ(shortRecord.GetHeaterInfo(unit, heaters), PIOErr::PrinterReply);
}

TEST(StatusReplyK58Test, PrinterUnitBits) {
    StatusReplyK58 set(K58);
    ASSERT_TRUE(Fill(set, {{0x28, {0x08, 0x80, 0x03}}}));
    EXPECT_TRUE(set.IsPWEnabled());
    EXPECT_EQ(set.GetHeadMode(), 1);
    EXPECT_TRUE(set.IsReelEnabled());
    EXPECT_TRUE(set.IsRollEnabled());
    StatusReplyK58 clear(K58);
    ASSERT_TRUE(Fill(clear, {{0x28, {0x00, 0x00, 0x00}}}));
    EXPECT_FALSE(clear.IsPWEnabled());
    EXPECT_EQ(clear.GetHeadMode(), 2);
    EXPECT_FALSE(clear.IsReelEnabled());
    EXPECT_FALSE(clear.IsRollEnabled());
    // A record too short for the take-up byte, and no record at all.
    StatusReplyK58 shortRecord(K58);
    // The head mode needs only the second byte: 0x80 there gives 1 even in this short record.
    // Without that bit, or without a record, it is 2.
    ASSERT_TRUE(Fill(shortRecord, {{0x28, {0x00, 0x80}}}));
    EXPECT_EQ(shortRecord.GetHeadMode(), 1);
    EXPECT_FALSE(shortRecord.IsRollEnabled());
    EXPECT_EQ(StatusReplyK58(K58).GetHeadMode(), 2);
}

TEST(StatusReplyK58Test, SecondPaperRemain) {
    struct Case {
        Bytes data;
        PIOErr result;
        int unit, remain;
    };
    // Byte 0 is the unit, then the amount follows, low byte first: 0x10, 0x27 is 0x2710 = 10000.
    // Four 0xFF bytes fill the signed int and read as -1. One amount byte is too few; that failure
    // sets both outputs to 0, replacing the -1 they start with.
    for (const Case& c :
         {Case{{1, 0x10, 0x27}, PIOErr::OK, 1, 10000},
          Case{{2, 0x01, 0x02, 0x03, 0x04}, PIOErr::OK, 2, 0x04030201},
          // Only four bytes make the amount.
          Case{{0, 0x01, 0x02, 0x03, 0x04, 0x05}, PIOErr::OK, 0, 0x04030201},
          Case{{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, PIOErr::OK, 0, -1},
          Case{{1, 0x10}, PIOErr::PrinterReply, 0, 0}}) {
        StatusReplyK58 reply(K58);
        ASSERT_TRUE(Fill(reply, {{0x49, c.data}}));
        int unit = -1, remain = -1;
        EXPECT_EQ(reply.GetSecondPaperRemain(unit, remain), c.result) << c.data.size();
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(remain, c.remain) << c.data.size();
    }
    int unit = -1, remain = -1;
    EXPECT_EQ(StatusReplyK58(K58).GetSecondPaperRemain(unit, remain), PIOErr::PrinterReply);
}

TEST(StatusReplyK58Test, ExtraRecordIsStoredAsRead) {
    StatusReplyK58 reply(K58);
    ExtraValues values;
    // Values can be read only after a parse; before it the answer is Sequence.
    EXPECT_EQ(reply.GetExtraValues(values), PIOErr::Sequence);
    ASSERT_TRUE(Fill(reply, {{0x52, {0x00, 0x07, 0x34}}}));
    // A three-byte record fails to parse but still counts as parsed: the values are then readable,
    // as 255 and 0.
    EXPECT_EQ(reply.ParseExtraRecord(), PIOErr::PrinterReply);
    ASSERT_EQ(reply.GetExtraValues(values), PIOErr::OK);
    EXPECT_EQ(values.extraByte, 255);
    EXPECT_EQ(values.extraWord, 0);

    // Byte 1 is extraByte and bytes 2 and 3 form extraWord, low byte first: 0x34, 0x12 is 0x1234.
    // extraValue does not come from the record but from its setter.
    ASSERT_TRUE(Fill(reply, {{0x52, {0x00, 0x07, 0x34, 0x12}}}));
    EXPECT_EQ(reply.ParseExtraRecord(), PIOErr::OK);
    reply.SetExtraValue(9);
    ASSERT_EQ(reply.GetExtraValues(values), PIOErr::OK);
    EXPECT_EQ(values.extraByte, 7);
    EXPECT_EQ(values.extraWord, 0x1234);
    EXPECT_EQ(values.extraValue, 9);

    // Not part of the reply's equality nor of its copies.
    StatusReplyK58 copy(K58);
    ASSERT_TRUE(copy.Assign(reply, 0));
    EXPECT_FALSE(copy.Differs(reply));
    EXPECT_EQ(copy.GetExtraValue(), 0);
}

TEST(StatusReplyK58Test, Blower) {
    // Each call uses a new reply, so a 0 cannot be left over from an earlier value.
    const auto blower = [](const std::string& json) {
        StatusReplyK58 reply(K58);
        picojson::value params;
        picojson::parse(params, json);
        reply.SetMechaParam(params);
        return reply.GetBlower();
    };
    // Fractions are cut toward zero, so 2.9 is 2 and -2.9 is -2. A string, a number beyond int, or
    // parameters that are no object give 0; converting 1e300 to int directly would be undefined in
    // C++.
    EXPECT_EQ(blower(R"({"Blower": 2.9})"), 2);
    EXPECT_EQ(blower(R"({"Blower": -2.9})"), -2);
    EXPECT_EQ(blower(R"({"Blower": "2"})"), 0);
    EXPECT_EQ(blower(R"({"Blower": 1e300})"), 0);
    EXPECT_EQ(blower("[1]"), 0);
    EXPECT_EQ(StatusReplyK58(K58).GetBlower(), 0);
}

}  // namespace
}  // namespace PrinterLib

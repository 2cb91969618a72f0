/*
 * Tests for decoding single records of a K47 status reply into ink, tank, heater and media values.
 * The ink and tank states run as tables of cases through parameterized suites shared through the
 * StatusRuleCases header, with the K47 rules plugged in. The remaining tests fill a StatusReply
 * with raw bytes and call its getters directly. Much of the attention goes to failures: which
 * error a missing or short record gives, and what happens to the caller's output then.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "families/k47/StatusRulesK47.h"
#include "tests/PrinterLib/StatusReplyBlock.h"
#include "tests/PrinterLib/StatusRuleCases.h"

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

// The cases below store the address of this object, so it is defined ahead of them; initialization
// within one source file follows the order of definition.
const StatusRules& K47 = StatusRulesK47();

// The columns after the rules are status code, error codes, warning codes, slot states, remain
// values and expected flags. Warning 16 belongs to the first ink and each later code to the next,
// so 19 marks the fourth ink; codes at or past the ink count do nothing. With eight inks 23 marks
// the last one and 24 is ignored. Error 26 unlocks only with status 0, and may stand beside other
// errors. A slot value of 0 means standby, and inks beyond a short slot list are not in standby.
INSTANTIATE_TEST_SUITE_P(K47, InkStateTest,
                         ::testing::ValuesIn(std::vector<InkStateCase>{
                             {"remain codes",
                              &K47,
                              4,
                              {},
                              {},
                              {},
                              {0, 50, 'g', 'i', 'n', 's'},
                              {F::End, 0, F::Plain | F::Nongenuine, F::Plain | F::Unknown,
                               F::Plain | F::Error, F::Plain | F::Initializer}},
                             {"replace and wrong",
                              &K47,
                              4,
                              {},
                              {},
                              {},
                              {'r', 'w', 100, 101, 1, 255},
                              {F::Plain | F::Error, F::Plain | F::Error, 0, 0, 0, 0}},
                             {"unlocked in error 26",
                              &K47,
                              0,
                              {26},
                              {},
                              {},
                              {'n', 'i', 50, 50, 50, 50},
                              {F::Plain | F::Unlock, F::Plain | F::Unknown | F::Unlock, 0, 0, 0,
                               0}},
                             {"error 26 without error status",
                              &K47,
                              4,
                              {26},
                              {},
                              {},
                              {'n', 'i', 50, 50, 50, 50},
                              {F::Plain | F::Error, F::Plain | F::Unknown, 0, 0, 0, 0}},
                             {"error status with other codes",
                              &K47,
                              0,
                              {26, 3},
                              {},
                              {},
                              {'n', 50, 50, 50, 50, 50},
                              {F::Plain | F::Unlock, 0, 0, 0, 0, 0}},
                             {"warnings",
                              &K47,
                              4,
                              {},
                              {19, 28, 16, 15, 21},
                              {},
                              {50, 50, 50, 50, 50, 50},
                              {F::Low, 0, 0, F::Low, 0, F::Low}},
                             {"warning past the inks",
                              &K47,
                              4,
                              {},
                              {22, 27},
                              {},
                              {50, 50, 50, 50, 50, 50},
                              {0, 0, 0, 0, 0, 0}},
                             // Only a twelve-ink printer reaches the last
                             // warning codes; 28 is past the range.
                             {"twelve inks last warnings",
                              &K47,
                              4,
                              {},
                              {24, 25, 26, 27, 16, 28},
                              {},
                              {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50},
                              {F::Low, 0, 0, 0, 0, 0, 0, 0, F::Low, F::Low, F::Low, F::Low}},
                             {"eight inks warnings at the count",
                              &K47,
                              4,
                              {},
                              {23, 24, 27},
                              {},
                              {50, 50, 50, 50, 50, 50, 50, 50},
                              {0, 0, 0, 0, 0, 0, 0, F::Low}},
                             {"standby slot",
                              &K47,
                              4,
                              {},
                              {},
                              {1, 0, 1, 1, 1, 1},
                              {50, 50, 50, 50, 50, 50},
                              {0, F::Standby, 0, 0, 0, 0}},
                             {"short slot list",
                              &K47,
                              4,
                              {},
                              {},
                              {0},
                              {50, 50, 50, 50, 50, 50},
                              {F::Standby, 0, 0, 0, 0, 0}},
                         }),
                         CaseName<InkStateCase>);

// The codes 34, 46 and 45 together give three flags; the next case keeps only 45 of them, beside
// 33, and is left with Unknown. K47 expects exactly one tank value, so two bytes are an error just
// like an empty record. The two failures differ in their output: one entry per byte with no flags,
// or no entries.
INSTANTIATE_TEST_SUITE_P(
    K47, TankTest,
    ::testing::Values(
        TankCase{"plain", &K47, {60}, {}, {}, PIOErr::OK, {0}},
        TankCase{
            "allStates", &K47, {60}, {34}, {46, 45}, PIOErr::OK, {F::Low | F::End | F::Unknown}},
        TankCase{"unknown", &K47, {60}, {33}, {45}, PIOErr::OK, {F::Unknown}},
        // No value codes: 'i' and 's' are levels.
        TankCase{"letterValues", &K47, {'s'}, {}, {}, PIOErr::OK, {0}},
        TankCase{"twoTanks", &K47, {60, 70}, {34}, {46}, PIOErr::PrinterReply, {0, 0}},
        TankCase{"emptyRecord", &K47, {}, {}, {}, PIOErr::PrinterReply, {}}),
    CaseName<TankCase>);

TEST(StatusRecordsK47Test, NoTankRecord) {
    // The list starts with one entry to show that a failed tank read empties it. GetHeaterInfo
    // behaves differently and leaves its list as it was.
    std::vector<LevelInfo> tanks = {LevelInfo{}};
    EXPECT_EQ(StatusReply(K47).GetTankInfo(tanks), PIOErr::PrinterReply);
    EXPECT_TRUE(tanks.empty());
}

TEST(StatusRecordsK47Test, InkValuesAndMissingRecords) {
    StatusReply reply(StatusRulesK47());
    Bytes data = {7};  // entry size above the six values: the rest is not kept
    for (int i = 0; i < 6; ++i) {
        // Each byte encodes its place as 10 * ink + index, so a wrong stride or offset shows in
        // the value. The third ink must read 20, 21, 22 and so on up to 25, and its seventh byte,
        // 26, is dropped.
        for (int j = 0; j < 7; ++j) data.push_back(static_cast<uint8_t>(10 * i + j));
    }
    ASSERT_TRUE(Fill(reply, {{0x0F, data}}));
    std::vector<InkInfo> inks;
    ASSERT_EQ(reply.GetInkInfo(inks), PIOErr::OK);
    ASSERT_EQ(inks.size(), 6u);
    EXPECT_EQ(inks[2].GetColorName(), 20);
    EXPECT_EQ(inks[2].GetColor(), 21);
    EXPECT_EQ(inks[2].GetRemain(), 22);
    EXPECT_EQ(inks[2].GetCapacity(), 23);
    EXPECT_EQ(inks[2].values[5], 25);

    // An entry size smaller than the six values is valid too. The entries are then two bytes
    // apart, and the last ink still gets its colour from its own second byte.
    Bytes small = {2};  // entry size 2: values 2 to 5 stay 0
    for (int i = 0; i < 6; ++i) small.insert(small.end(), {9, 9});
    ASSERT_TRUE(Fill(reply, {{0x0F, small}}));
    inks.clear();
    ASSERT_EQ(reply.GetInkInfo(inks), PIOErr::OK);
    EXPECT_EQ(inks[5].GetColor(), 9);
    EXPECT_EQ(inks[5].GetRemain(), 0);

    inks.clear();
    // A reply that never received a body gives Sequence, whereas a body without a usable ink
    // record gives PrinterReply. Callers can tell the two situations apart.
    EXPECT_EQ(StatusReply(StatusRulesK47()).GetInkInfo(inks), PIOErr::Sequence);
    // Fill replaces the earlier body, so the ink record from the step before is gone.
    ASSERT_TRUE(Fill(reply, {{0x01, {4}}}));
    EXPECT_EQ(reply.GetInkInfo(inks), PIOErr::PrinterReply);
    // An entry size of 0 is rejected, even though bytes follow it.
    ASSERT_TRUE(Fill(reply, {{0x0F, {0, 1, 2, 3}}}));
    EXPECT_EQ(reply.GetInkInfo(inks), PIOErr::PrinterReply);
    ASSERT_TRUE(Fill(reply, {{0x0F, {}}}));
    EXPECT_EQ(reply.GetInkInfo(inks), PIOErr::PrinterReply);
}

TEST(StatusRecordsK47Test, Heater) {
    struct Case {
        const char* name;
        Bytes data;
        PIOErr result;
        int unit;
        int setting;
        int current;
        int state;
    };
    // Byte 0 is the unit, byte 7 the setting, byte 8 the current temperature, and the lowest bit
    // of byte 9 tells whether the heater is heating. 0xFE has that bit clear and so gives Ok. A
    // setting of 1 means off whatever the bit says. Bytes after the tenth are ignored, and a
    // heater at 30 with a setting of 45 is still Ok while the bit is clear.
    const std::vector<Case> cases = {
        {"transit",
         {0, 9, 9, 9, 9, 9, 9, 40, 38, 0x01},
         PIOErr::OK,
         0,
         40,
         38,
         HeaterInfo::Transit},
        {"ok", {1, 0, 0, 0, 0, 0, 0, 104, 104, 0xFE}, PIOErr::OK, 1, 104, 104, HeaterInfo::Ok},
        {"off despite heating bit",
         {0, 0, 0, 0, 0, 0, 0, 1, 20, 0x01},
         PIOErr::OK,
         0,
         1,
         20,
         HeaterInfo::Off},
        {"longer record",
         {0, 0, 0, 0, 0, 0, 0, 45, 30, 0, 7, 7},
         PIOErr::OK,
         0,
         45,
         30,
         HeaterInfo::Ok},
        {"nine bytes", {1, 0, 0, 0, 0, 0, 0, 40, 38}, PIOErr::PrinterReply, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply(StatusRulesK47());
        ASSERT_TRUE(Fill(reply, {{0x2E, c.data}}));
        // 7 is not a unit in any case, so the check proves that the call writes the unit. In the
        // nine-byte case it becomes 0 although byte 0 of the record is 1.
        int unit = 7;
        const HeaterInfo earlier{11, 12, HeaterInfo::Off};
        // The earlier entry serves two checks: a successful read must replace it, not append to
        // it, and a failed read must leave it in place.
        std::vector<HeaterInfo> heaters = {earlier};
        EXPECT_EQ(reply.GetHeaterInfo(unit, heaters), c.result);
        EXPECT_EQ(unit, c.unit);
        if (c.result != PIOErr::OK) {
            ASSERT_EQ(heaters.size(), 1u);  // a failed read leaves the list alone
            EXPECT_EQ(heaters[0].settingTemp, earlier.settingTemp);
            EXPECT_EQ(heaters[0].currentTemp, earlier.currentTemp);
            EXPECT_EQ(heaters[0].state, earlier.state);
            continue;
        }
        ASSERT_EQ(heaters.size(), 1u);
        EXPECT_EQ(heaters[0].settingTemp, c.setting);
        EXPECT_EQ(heaters[0].currentTemp, c.current);
        EXPECT_EQ(heaters[0].state, c.state);
    }
}

TEST(StatusRecordsK47Test, MediaRecord) {
    StatusReply reply(StatusRulesK47());
    // Before any body arrives, parsing reports a missing record and GetMediaRecord reports a wrong
    // call order. The bank and width are negative at that point, which sets them apart from parsed
    // values.
    EXPECT_EQ(reply.ParseMediaRecord(), PIOErr::PrinterReply);
    MediaRecord media;
    EXPECT_EQ(reply.GetMediaRecord(media), PIOErr::Sequence);
    EXPECT_EQ(reply.GetCurrentBank(), -1);
    EXPECT_LT(reply.GetMediaWidth(), 0);

    // One byte short of the full record. The values differ from one another so that swapped fields
    // would be noticed.
    const Bytes eleven = {0, 0x34, 0x12, 3, 4, 1, 0x10, 0x27, 0x08, 0x01, 5};
    ASSERT_TRUE(Fill(reply, {{0x3F, eleven}}));
    EXPECT_EQ(reply.ParseMediaRecord(), PIOErr::PrinterReply);
    EXPECT_EQ(reply.GetCurrentBank(), -1);
    // Reading succeeds once a body is present, even though parsing failed, and returns the default
    // values. A caller that needs real data has to check the result of ParseMediaRecord.
    ASSERT_EQ(reply.GetMediaRecord(media), PIOErr::OK);
    EXPECT_EQ(media, MediaRecord());

    Bytes twelve = eleven;
    twelve.push_back(11);
    ASSERT_TRUE(Fill(reply, {{0x3F, twelve}}));
    ASSERT_EQ(reply.ParseMediaRecord(), PIOErr::OK);
    // Words are low byte first: 0x34, 0x12 gives 0x1234, 0x10, 0x27 gives 10000, and 0x08, 0x01
    // gives 0x0108. The bank is byte 10.
    EXPECT_EQ(reply.GetMediaWord1(), 0x1234);
    EXPECT_EQ(reply.GetMediaByte3(), 3);
    EXPECT_EQ(reply.GetMediaByte4(), 4);
    EXPECT_EQ(reply.GetMediaSizeUnit(), 1);
    EXPECT_EQ(reply.GetMediaWidth(), 10000);
    EXPECT_EQ(reply.GetMediaWord8(), 0x0108);
    EXPECT_EQ(reply.GetCurrentBank(), 5);
    EXPECT_EQ(reply.GetMediaByte11(), 11);
    ASSERT_EQ(reply.GetMediaRecord(media), PIOErr::OK);
    EXPECT_EQ(media.currentBank, 5);

    // A later short record keeps the values parsed before.
    ASSERT_TRUE(Fill(reply, {{0x3F, eleven}}));
    EXPECT_EQ(reply.ParseMediaRecord(), PIOErr::PrinterReply);
    // Filling in a new body does not reset the parsed values, and a failed parse does not clear
    // them either. The bank therefore still describes the earlier record.
    EXPECT_EQ(reply.GetCurrentBank(), 5);
}

}  // namespace
}  // namespace PrinterLib

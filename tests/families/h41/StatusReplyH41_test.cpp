/*
 * Feeds hand-made bytes to an H41 status reply and checks what its getters make of them. Numbered
 * records fill the reply's body, while the cartridge, warning and error data are set by calls of
 * their own. The state of a cartridge is worked out from those three together with the status
 * byte, so the main cases run different mixes over the same six cartridges. Later tests compare
 * and copy the reply, then check the heater, media and tank rules of the family.
 */
#include "families/h41/StatusReplyH41.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "families/h41/StatusRulesH41.h"
#include "tests/PrinterLib/StatusReplyBlock.h"
#include "tests/PrinterLib/StatusRuleCases.h"

namespace PrinterLib {
namespace {

using statustest::Bytes;
using statustest::Fill;
using statustest::Rec;
using F = InkStateFlags;

// The status byte decides whether error 32 counts: the cases below expect Unlock from it under
// kError and not under kIdle.
constexpr std::uint8_t kIdle = 4;
constexpr std::uint8_t kError = 0;

// The six cartridges of the documentation: remain codes 50, end, genuine
// doubt, unknown, missing and initializer.
const Bytes kSixCartridges = {4, 0, 1,    0x32, 0x64, 1, 2,    0x00, 0x64, 2, 3,    0x67, 0x64,
                              3, 4, 0x69, 0x64, 4,    5, 0x6E, 0x64, 5,    6, 0x73, 0x64};

// Returns a reply with a one-byte status record and the three fields that are set apart from it.
// The warning field is passed whole, because the setter itself drops the two leading bytes. The
// data() of an empty vector may be null, so the setters have to go by the length.
StatusReplyH41 Reply(std::uint8_t status, const Bytes& cartridges, const Bytes& warningField,
                     const std::vector<int>& errors = {}) {
    StatusReplyH41 reply(StatusRulesH41());
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so does not
    // compile in a function that returns a reply.
    EXPECT_TRUE(Fill(reply, {{0x01, {status}}}));
    reply.SetInkCartridgeInfo(cartridges.data(), cartridges.size());
    reply.SetWarningInformation(warningField.data(), warningField.size());
    reply.SetErrorCodes(errors);
    return reply;
}

struct CartridgeCase {
    const char* name;
    std::uint8_t status;
    std::vector<int> errors;
    Bytes warningField;  // as the query answers it, two leading bytes included
    std::vector<std::uint64_t> words;
};

class CartridgeStateTest : public ::testing::TestWithParam<CartridgeCase> {};

// Error 32 under kError adds Unlock to the cartridge with code 0x69, which stays Unknown, and
// replaces Error by Unlock on the one with 0x6E. With another error code or status the two keep
// plain Unknown and Error. Warnings add Low on top of the state from the remain code, so a
// cartridge can be End and Low at once.
TEST_P(CartridgeStateTest, StatesFromRemainCodesWarningsAndError32) {
    const CartridgeCase& c = GetParam();
    const StatusReplyH41 reply = Reply(c.status, kSixCartridges, c.warningField, c.errors);
    std::vector<InkInfo> inks;
    ASSERT_EQ(reply.GetInkCartridges(inks), PIOErr::OK);
    EXPECT_EQ(statustest::Words(inks), c.words);
    // The first entry's bytes 0, 1, 0x32 and 0x64 fill the first four values; the two that an
    // entry of size 4 does not reach stay 0.
    EXPECT_EQ(inks[0].values, (std::array<int, 6>{0, 1, 50, 100, 0, 0}));
}

// Goes with the remain codes above 100, here 0x67, 0x69, 0x6E and 0x73; the levels 50 and 0 come
// without it.
const std::uint64_t kPlain = F::Plain;

INSTANTIATE_TEST_SUITE_P(
    H41, CartridgeStateTest,
    ::testing::Values(
        CartridgeCase{"error32Unlocks",
                      kError,
                      {32},
                      {0, 0, 1, 0, 0},
                      {F::Low, F::End, kPlain | F::Nongenuine, kPlain | F::Unknown | F::Unlock,
                       kPlain | F::Unlock, kPlain | F::Initializer}},
        CartridgeCase{"otherErrorCode",
                      kError,
                      {26},
                      {0, 0, 1, 0, 0},
                      {F::Low, F::End, kPlain | F::Nongenuine, kPlain | F::Unknown,
                       kPlain | F::Error, kPlain | F::Initializer}},
        CartridgeCase{"error32WhileIdle",
                      kIdle,
                      {32},
                      {},
                      {0, F::End, kPlain | F::Nongenuine, kPlain | F::Unknown, kPlain | F::Error,
                       kPlain | F::Initializer}},
        // Warning bytes name cartridges 1 to 6; 0 and 7 name none.
        CartridgeCase{"warningsOneToSix",
                      kIdle,
                      {},
                      {9, 9, 6, 0, 7, 3, 2},
                      {0, F::End | F::Low, kPlain | F::Nongenuine | F::Low, kPlain | F::Unknown,
                       kPlain | F::Error, kPlain | F::Initializer | F::Low}}),
    statustest::CaseName<CartridgeCase>);

struct MalformedCase {
    const char* name;
    Bytes cartridges;
    PIOErr result;
    std::size_t listed;  // entries left in a list that held two
};

class CartridgeMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

// The list starts with two entries so that early and late failures can be told apart. A missing
// field or a bad entry size leaves those two, while a wrong count or a cut entry fails after the
// list has been resized. Either way no entry may carry a state.
TEST_P(CartridgeMalformedTest, NeverReadsPastTheBytes) {
    const MalformedCase& c = GetParam();
    const StatusReplyH41 reply = Reply(kIdle, c.cartridges, {});
    std::vector<InkInfo> inks(2);
    EXPECT_EQ(reply.GetInkCartridges(inks), c.result);
    EXPECT_EQ(inks.size(), c.listed);
    for (const InkInfo& ink : inks) EXPECT_EQ(ink.state.word, 0u);
}

// Makes a field whose first byte is the entry size and whose other bytes are 0x32, a valid remain
// code, so that only the lengths can be at fault. The total must be at least 1, since b[0] is
// written.
Bytes Sized(std::uint8_t size, std::size_t total) {
    Bytes b(total, 0x32);
    b[0] = size;
    return b;
}

// The good length for entries of 4 is 1 + 6 * 4 = 25. The lengths listed after a late failure
// equal the whole field, size byte included, divided by the entry size: 28 / 4 = 7, 7 / 1 = 7, 21
// / 4 = 5 and 24 / 4 = 6. Size 7 is refused although 1 + 6 * 7 = 43 bytes are present.
INSTANTIATE_TEST_SUITE_P(
    H41, CartridgeMalformedTest,
    ::testing::Values(MalformedCase{"none", {}, PIOErr::Sequence, 2},
                      MalformedCase{"sizeZero", Sized(0, 25), PIOErr::PrinterReply, 2},
                      MalformedCase{"sizeSeven", Sized(7, 43), PIOErr::PrinterReply, 2},
                      MalformedCase{"sevenEntries", Sized(4, 28), PIOErr::PrinterReply, 7},
                      MalformedCase{"sizeOneSevenBytes", Sized(1, 7), PIOErr::PrinterReply, 7},
                      MalformedCase{"fiveEntries", Sized(4, 21), PIOErr::PrinterReply, 5},
                      // Six by the count, but the sixth entry ends short.
                      MalformedCase{"sixthCutShort", Sized(4, 24), PIOErr::PrinterReply, 6}),
    statustest::CaseName<MalformedCase>);

// Cartridge bytes alone are not enough: without a body the list call answers Sequence and the
// count is -1. Filling the body afterwards keeps the bytes set before it.
TEST(StatusReplyH41Test, CartridgesNeedABody) {
    StatusReplyH41 reply(StatusRulesH41());
    reply.SetInkCartridgeInfo(kSixCartridges.data(), kSixCartridges.size());
    std::vector<InkInfo> inks;
    EXPECT_EQ(reply.GetInkCartridges(inks), PIOErr::Sequence);
    EXPECT_EQ(reply.GetInkCartridgeCount(), -1);
    // The status JSON's ink list is the cartridges, never record 0Fh.
    ASSERT_TRUE(Fill(reply, {{0x01, {kIdle}}, {0x0F, statustest::InkRecord({50, 50})}}));
    // Record 0Fh holds two inks here, so a count of 6 can only come from the cartridge bytes.
    EXPECT_EQ(reply.GetInkCartridgeCount(), 6);
    ASSERT_EQ(reply.GetInkInfo(inks), PIOErr::OK);
    EXPECT_EQ(inks.size(), 6u);
}

// A field of exactly two bytes is valid and means no warnings. The last call shows that setting
// replaces the earlier warnings instead of adding to them.
TEST(StatusReplyH41Test, WarningInformationDropsItsFirstTwoBytes) {
    StatusReplyH41 reply(StatusRulesH41());
    const Bytes two = {0, 0};
    reply.SetWarningInformation(two.data(), two.size());
    EXPECT_TRUE(reply.GetWarningInformation().empty());
    const Bytes three = {0, 0, 3};
    reply.SetWarningInformation(three.data(), three.size());
    EXPECT_EQ(reply.GetWarningInformation(), Bytes{3});
    reply.SetWarningInformation(two.data(), two.size());
    EXPECT_TRUE(reply.GetWarningInformation().empty());
}

// A change of the cartridge or warning bytes alone is a change of status.
TEST(StatusReplyH41Test, EqualsComparesTheFamilyBytes) {
    const StatusReplyH41 a = Reply(kIdle, kSixCartridges, {0, 0, 1});
    StatusReplyH41 b = Reply(kIdle, kSixCartridges, {0, 0, 1});
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Differs(b));
    Bytes lower = kSixCartridges;
    // Byte 3 is the first cartridge's remain code, behind the size byte and two bytes of the
    // entry; it falls from 50 to 40.
    lower[3] = 0x28;
    b.SetInkCartridgeInfo(lower.data(), lower.size());
    EXPECT_TRUE(a.Differs(b));
    // Puts the cartridges back, so that the next difference comes from the warnings alone.
    b.SetInkCartridgeInfo(kSixCartridges.data(), kSixCartridges.size());
    const Bytes warned = {0, 0, 1, 2};
    b.SetWarningInformation(warned.data(), warned.size());
    EXPECT_TRUE(a.Differs(b));
    // A reply of no family bytes equals a common one.
    StatusReplyH41 bare(StatusRulesH41());
    // Equals has to accept a reply of the common type, which has no cartridge or warning fields,
    // and count its own empty ones as no difference.
    StatusReply common(StatusRulesH41());
    EXPECT_TRUE(bare.Equals(common));
}

// Both ways of copying must carry the cartridge and warning bytes, or the copy would lose its ink
// list. The warning comes back as the single byte 5: a copy that dropped two leading bytes again
// would leave nothing.
TEST(StatusReplyH41Test, CopiesKeepTheFamilyBytes) {
    const StatusReplyH41 old = Reply(kIdle, kSixCartridges, {0, 0, 5});
    StatusReplyH41 offline(StatusRulesH41());
    ASSERT_TRUE(offline.SetAsCopy(old, 0));
    EXPECT_EQ(offline.GetInkCartridgeInfo(), kSixCartridges);
    EXPECT_EQ(offline.GetWarningInformation(), Bytes{5});
    StatusReplyH41 copy(StatusRulesH41());
    ASSERT_TRUE(copy.Assign(old, 0));
    EXPECT_TRUE(copy.Equals(old));
}

// ---- The common records under the H41 rules.

struct HeaterCase {
    const char* name;
    Bytes tail;  // data bytes 7 to 9
    int state;
};

class HeaterTest : public ::testing::TestWithParam<HeaterCase> {};

// The first tail byte, the setting, is judged first: 0 gives state 4 and 1 gives state 3, even
// with the heating bit set. For another setting such as 0x3C the last byte decides, 1 giving state
// 1 and 0 giving state 2.
TEST_P(HeaterTest, StateBySettingThenHeatingBit) {
    StatusReplyH41 reply(StatusRulesH41());
    // The unit and six zero bytes place the tail at data bytes 7 to 9, which makes a record of ten
    // bytes.
    Bytes data = {1, 0, 0, 0, 0, 0, 0};
    data.insert(data.end(), GetParam().tail.begin(), GetParam().tail.end());
    ASSERT_TRUE(Fill(reply, {{0x2E, data}}));
    int unit = -1;
    std::vector<HeaterInfo> heaters;
    ASSERT_EQ(reply.GetHeaterInfo(unit, heaters), PIOErr::OK);
    EXPECT_EQ(unit, 1);
    ASSERT_EQ(heaters.size(), 1u);
    EXPECT_EQ(heaters[0].state, GetParam().state);
    EXPECT_EQ(heaters[0].currentTemp, 0x28);
}

INSTANTIATE_TEST_SUITE_P(H41, HeaterTest,
                         ::testing::Values(HeaterCase{"settingZero", {0x00, 0x28, 0x01}, 4},
                                           HeaterCase{"off", {0x01, 0x28, 0x01}, 3},
                                           HeaterCase{"transit", {0x3C, 0x28, 0x01}, 1},
                                           HeaterCase{"ok", {0x3C, 0x28, 0x00}, 2}),
                         statustest::CaseName<HeaterCase>);

// One byte short of the record used above. The unit is still overwritten, from -1 to 0, so a
// caller must go by the result and not by the unit.
TEST(StatusReplyH41Test, HeaterRecordOfNineBytesIsMissing) {
    StatusReplyH41 reply(StatusRulesH41());
    ASSERT_TRUE(Fill(reply, {{0x2E, Bytes(9, 1)}}));
    int unit = -1;
    std::vector<HeaterInfo> heaters;
    EXPECT_EQ(reply.GetHeaterInfo(unit, heaters), PIOErr::PrinterReply);
    EXPECT_EQ(unit, 0);
}

// The bank sits at byte 10, which both records contain, yet the 14-byte one gives -1: the length
// of the whole record decides, not whether the wanted byte is there.
TEST(StatusReplyH41Test, MediaRecordNeedsFifteenBytes) {
    Bytes media(14, 0);
    media[10] = 7;
    StatusReplyH41 shortRecord(StatusRulesH41());
    ASSERT_TRUE(Fill(shortRecord, {{0x3F, media}}));
    EXPECT_EQ(shortRecord.ParseMediaRecord(), PIOErr::PrinterReply);
    EXPECT_EQ(shortRecord.GetCurrentBank(), -1);
    media.push_back(0);
    StatusReplyH41 full(StatusRulesH41());
    ASSERT_TRUE(Fill(full, {{0x3F, media}}));
    EXPECT_EQ(full.ParseMediaRecord(), PIOErr::OK);
    EXPECT_EQ(full.GetCurrentBank(), 7);
}

}  // namespace
}  // namespace PrinterLib

namespace statustest {

// The ink record is none of the family's: its inks are the cartridges.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InkStateTest);

// The suite is declared in the shared header, so it is instantiated in that header's namespace. A
// single tank is expected, and its codes 115 and 105 give Initializer and Unknown without the
// Plain bit that cartridges get. Error 60 turns a tank at 50 into Unknown, while error 45 leaves
// its word at 0. Two tanks are refused, but the list still holds two entries without a state.
INSTANTIATE_TEST_SUITE_P(
    H41, TankTest,
    ::testing::Values(
        TankCase{"initializer",
                 &PrinterLib::StatusRulesH41(),
                 {115},
                 {},
                 {},
                 PIOErr::OK,
                 {PrinterLib::InkStateFlags::Initializer}},
        TankCase{"valueUnknown",
                 &PrinterLib::StatusRulesH41(),
                 {105},
                 {},
                 {},
                 PIOErr::OK,
                 {PrinterLib::InkStateFlags::Unknown}},
        TankCase{"error60Unknown",
                 &PrinterLib::StatusRulesH41(),
                 {50},
                 {},
                 {60},
                 PIOErr::OK,
                 {PrinterLib::InkStateFlags::Unknown}},
        TankCase{"error45Nothing", &PrinterLib::StatusRulesH41(), {50}, {}, {45}, PIOErr::OK, {0}},
        TankCase{"endAndLow",
                 &PrinterLib::StatusRulesH41(),
                 {0},
                 {34},
                 {46},
                 PIOErr::OK,
                 {PrinterLib::InkStateFlags::End | PrinterLib::InkStateFlags::Low}},
        TankCase{"twoTanks",
                 &PrinterLib::StatusRulesH41(),
                 {50, 50},
                 {},
                 {},
                 PIOErr::PrinterReply,
                 {0, 0}}),
    CaseName<TankCase>);

}  // namespace statustest

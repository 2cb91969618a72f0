// The K27 status record: 4 or 6 inks with entries of at most six bytes, low
// warnings 16 to 21, one tank low on warning 32, a media record of 15 bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "families/k27/StatusRulesK27.h"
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

// The reference stays valid for the whole program, so the case tables below can hold its address.
const StatusRules& K27 = StatusRulesK27();

// A case lists the status, error codes, warnings, slot states and one remain code per ink, then
// the flags expected for each ink. Warning 16 + n marks ink n as low: 16 and 21 mark the first and
// sixth, 22 and 27 mark none, and 20 would be the fifth ink, so with four inks it is ignored.
// Error 26 adds Unlock when the status is 0, and 'n' then loses its Error flag; with status 4 the
// same error changes nothing.
INSTANTIATE_TEST_SUITE_P(
    K27, InkStateTest,
    ::testing::ValuesIn(std::vector<InkStateCase>{
        {"remain codes",
         &K27,
         4,
         {},
         {},
         {},
         {0, 50, 'g', 'i', 'n', 's'},
         {F::End, 0, F::Plain | F::Nongenuine, F::Plain | F::Unknown, F::Plain | F::Error, 0}},
        {"replace and wrong",
         &K27,
         4,
         {},
         {},
         {},
         {'r', 'w', 100, 101},
         {F::Plain | F::Error, F::Plain | F::Error, 0, 0}},
        {"unlocked in error 26",
         &K27,
         0,
         {26},
         {},
         {},
         {'n', 'i', 50, 50},
         {F::Plain | F::Unlock, F::Plain | F::Unknown | F::Unlock, 0, 0}},
        {"error 26 without error status",
         &K27,
         4,
         {26},
         {},
         {},
         {'n', 'i', 50, 50},
         {F::Plain | F::Error, F::Plain | F::Unknown, 0, 0}},
        {"warnings up to 21",
         &K27,
         4,
         {},
         {21, 16, 22, 27},
         {},
         {50, 50, 50, 50, 50, 50},
         {F::Low, 0, 0, 0, 0, F::Low}},
        {"warning past four inks", &K27, 4, {}, {20, 19}, {}, {50, 50, 50, 50}, {0, 0, 0, F::Low}},
        // No slot states in this family: a zero state marks nothing.
        {"no standby", &K27, 4, {}, {}, {0, 0, 0, 0}, {50, 50, 50, 50}, {0, 0, 0, 0}},
    }),
    CaseName<InkStateCase>);

// A case lists the levels, warnings, error codes, the result and the flags. Warning 32 gives Low,
// error 46 End and error 45 Unknown, and they add up when they come together. Warning 34 leaves
// the tank unmarked. The record must hold exactly one tank: two levels or none give PrinterReply.
INSTANTIATE_TEST_SUITE_P(
    K27, TankTest,
    ::testing::Values(
        TankCase{"plain", &K27, {60}, {}, {}, PIOErr::OK, {0}},
        TankCase{"low", &K27, {60}, {32}, {}, PIOErr::OK, {F::Low}},
        TankCase{"lowOfOthersIsNot", &K27, {60}, {34}, {}, PIOErr::OK, {0}},
        TankCase{
            "allStates", &K27, {60}, {32}, {46, 45}, PIOErr::OK, {F::Low | F::End | F::Unknown}},
        TankCase{"twoTanks", &K27, {60, 70}, {32}, {46}, PIOErr::PrinterReply, {0, 0}},
        TankCase{"emptyRecord", &K27, {}, {}, {}, PIOErr::PrinterReply, {}}),
    CaseName<TankCase>);

TEST(StatusRecordsK27Test, EntrySizeZeroOrAboveSixIsRefusedWithoutReading) {
    // Zero would never move on from the first entry, and seven is the first size past the six
    // bytes an entry can hold; 255 is the largest a byte can state.
    for (std::uint8_t size : {0, 7, 255}) {
        StatusReply reply(K27);
        // Enough bytes for six entries of the size, so only the size decides.
        Bytes data(1 + 6 * std::max<int>(size, 1), 50);
        // The first byte of the record gives the entry size, and the entries follow it.
        data[0] = size;
        ASSERT_TRUE(Fill(reply, {{0x0F, data}}));
        std::vector<InkInfo> inks;
        EXPECT_EQ(reply.GetInkInfo(inks), PIOErr::PrinterReply) << int(size);
        EXPECT_TRUE(inks.empty()) << int(size);
    }
    StatusReply reply(K27);
    Bytes six = {6};
    // Six is the largest size accepted. Four entries follow the size byte, 25 bytes in all, and
    // values[5] of the last ink is the record's very last byte, so the check covers the far end of
    // both.
    for (int i = 0; i < 4; ++i) six.insert(six.end(), {1, 2, 50, 4, 5, 6});
    ASSERT_TRUE(Fill(reply, {{0x0F, six}}));
    std::vector<InkInfo> inks;
    ASSERT_EQ(reply.GetInkInfo(inks), PIOErr::OK);
    EXPECT_EQ(inks[3].values[5], 6);
}

TEST(StatusRecordsK27Test, NoInkWithoutReplyOrRecord) {
    std::vector<InkInfo> inks;
    // Before any reply has been stored the result is Sequence, an error of call order. A reply
    // that came without record 0Fh is the printer's error, PrinterReply.
    EXPECT_EQ(StatusReply(K27).GetInkInfo(inks), PIOErr::Sequence);
    StatusReply reply(K27);
    ASSERT_TRUE(Fill(reply, {{0x01, {4}}}));
    EXPECT_EQ(reply.GetInkInfo(inks), PIOErr::PrinterReply);
}

TEST(StatusRecordsK27Test, MediaRecordNeedsFifteenBytes) {
    StatusReply reply(K27);
    // The bank is byte 10, and the width is bytes 6 and 7, low byte first: 10 27 is 2710h, or
    // 10000.
    const Bytes fifteen = {0, 0x34, 0x12, 3, 4, 1, 0x10, 0x27, 0x08, 0x01, 7, 11, 0, 0, 0};
    ASSERT_TRUE(Fill(reply, {{0x3F, fifteen}}));
    ASSERT_EQ(reply.ParseMediaRecord(), PIOErr::OK);
    EXPECT_EQ(reply.GetCurrentBank(), 7);
    EXPECT_EQ(reply.GetMediaWidth(), 10000);
    EXPECT_EQ(reply.GetMediaByte11(), 11);

    // Fourteen bytes (enough for the common form) keep the values before.
    const Bytes fourteen(fifteen.begin(), fifteen.end() - 1);
    Bytes other = fourteen;
    // The short record names bank 9, so the 7 read afterwards proves that nothing was taken from
    // it before it was refused.
    other[10] = 9;
    ASSERT_TRUE(Fill(reply, {{0x3F, other}}));
    EXPECT_EQ(reply.ParseMediaRecord(), PIOErr::PrinterReply);
    EXPECT_EQ(reply.GetCurrentBank(), 7);
}

TEST(StatusRecordsK27Test, CopyCarriesCodesTextCounterAndMedia) {
    StatusReply old(K27);
    ASSERT_TRUE(Fill(old, {{0x01, {4}}, {0x0D, {60}}}));
    // Error 46 is set by hand and is not part of the filled records, so the copy must carry the
    // codes as well as the records.
    old.SetErrorCodes({46});
    picojson::value media(picojson::object{{"MediaName", picojson::value("Paper")}});
    old.SetMechaParam(media);
    StatusReply copy(K27);
    // The copy was never filled itself; whatever the getters below return has come through
    // SetAsCopy().
    ASSERT_TRUE(copy.SetAsCopy(old, 0));
    EXPECT_EQ(copy.GetErrorCodes(), std::vector<int>{46});
    EXPECT_EQ(copy.GetMediaName(), "Paper");
    std::vector<LevelInfo> tanks;
    ASSERT_EQ(copy.GetTankInfo(tanks), PIOErr::OK);
    // The End flag needs both the copied level record, which provides the tank, and the copied
    // error 46, which marks it.
    EXPECT_EQ(tanks[0].state.word, std::uint64_t(F::End));
}

}  // namespace
}  // namespace PrinterLib

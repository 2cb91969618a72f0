#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "tests/PrinterLib/StatusReplyBlock.h"

namespace PrinterLib {
namespace {

using statustest::Bytes;
using statustest::Fill;
using statustest::InkRecord;
using statustest::Rec;

using F = InkStateFlags;

std::vector<uint64_t> Words(const std::vector<InkInfo>& inks) {
    std::vector<uint64_t> words;
    for (const InkInfo& ink : inks) words.push_back(ink.state.word);
    return words;
}

TEST(StatusReplyRecordsTest, InkCountIsTheEntriesAfterTheSizeByte) {
    struct Case {
        int dataBytes;
        PIOErr result;
        size_t inks;
    };
    // With entry size 4: 1 + 4n data bytes hold n inks; extra bytes that
    // make no whole entry are not read.
    const std::vector<Case> cases = {
        {25, PIOErr::OK, 6},           {33, PIOErr::OK, 8},          {49, PIOErr::OK, 12},
        {29, PIOErr::PrinterReply, 7}, {28, PIOErr::OK, 6},          {24, PIOErr::PrinterReply, 5},
        {4, PIOErr::PrinterReply, 0},  {1, PIOErr::PrinterReply, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        Bytes data(c.dataBytes, 50);
        data[0] = 4;
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, {{0x01, {4}}, {0x0F, data}}));
        std::vector<InkInfo> inks;
        EXPECT_EQ(reply.GetInkInfo(inks), c.result);
        EXPECT_EQ(inks.size(), c.inks);
    }
}

TEST(StatusReplyRecordsTest, InkValuesAndMissingRecords) {
    StatusReply reply;
    Bytes data = {7};  // entry size above the six values: the rest is not kept
    for (int i = 0; i < 6; ++i) {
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

    Bytes small = {2};  // entry size 2: values 2 to 5 stay 0
    for (int i = 0; i < 6; ++i) small.insert(small.end(), {9, 9});
    ASSERT_TRUE(Fill(reply, {{0x0F, small}}));
    inks.clear();
    ASSERT_EQ(reply.GetInkInfo(inks), PIOErr::OK);
    EXPECT_EQ(inks[5].GetColor(), 9);
    EXPECT_EQ(inks[5].GetRemain(), 0);

    inks.clear();
    EXPECT_EQ(StatusReply().GetInkInfo(inks), PIOErr::Sequence);
    ASSERT_TRUE(Fill(reply, {{0x01, {4}}}));
    EXPECT_EQ(reply.GetInkInfo(inks), PIOErr::PrinterReply);
    ASSERT_TRUE(Fill(reply, {{0x0F, {0, 1, 2, 3}}}));
    EXPECT_EQ(reply.GetInkInfo(inks), PIOErr::PrinterReply);
    ASSERT_TRUE(Fill(reply, {{0x0F, {}}}));
    EXPECT_EQ(reply.GetInkInfo(inks), PIOErr::PrinterReply);
}

TEST(StatusReplyRecordsTest, InkStatesFromRemainCodesWarningsAndSlots) {
    struct Case {
        const char* name;
        int status;
        std::vector<int> errorCodes;
        Bytes warnings;
        std::vector<int> slots;
        std::vector<int> remains;
        std::vector<uint64_t> words;
    };
    const std::vector<Case> cases = {
        {"remain codes",
         4,
         {},
         {},
         {},
         {0, 50, 'g', 'i', 'n', 's'},
         {F::End, 0, F::Plain | F::Nongenuine, F::Plain | F::Unknown, F::Plain | F::Error,
          F::Plain | F::Initializer}},
        {"replace and wrong",
         4,
         {},
         {},
         {},
         {'r', 'w', 100, 101, 1, 255},
         {F::Plain | F::Error, F::Plain | F::Error, 0, 0, 0, 0}},
        {"unlocked in error 26",
         0,
         {26},
         {},
         {},
         {'n', 'i', 50, 50, 50, 50},
         {F::Plain | F::Unlock, F::Plain | F::Unknown | F::Unlock, 0, 0, 0, 0}},
        {"error 26 without error status",
         4,
         {26},
         {},
         {},
         {'n', 'i', 50, 50, 50, 50},
         {F::Plain | F::Error, F::Plain | F::Unknown, 0, 0, 0, 0}},
        {"error status with other codes",
         0,
         {26, 3},
         {},
         {},
         {'n', 50, 50, 50, 50, 50},
         {F::Plain | F::Unlock, 0, 0, 0, 0, 0}},
        {"warnings",
         4,
         {},
         {19, 28, 16, 15, 21},
         {},
         {50, 50, 50, 50, 50, 50},
         {F::Low, 0, 0, F::Low, 0, F::Low}},
        {"warning past the inks",
         4,
         {},
         {22, 27},
         {},
         {50, 50, 50, 50, 50, 50},
         {0, 0, 0, 0, 0, 0}},
        {"standby slot",
         4,
         {},
         {},
         {1, 0, 1, 1, 1, 1},
         {50, 50, 50, 50, 50, 50},
         {0, F::Standby, 0, 0, 0, 0}},
        {"short slot list", 4, {}, {}, {0}, {50, 50, 50, 50, 50, 50}, {F::Standby, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply;
        std::vector<Rec> records = {{0x01, {static_cast<uint8_t>(c.status)}},
                                    {0x0F, InkRecord(c.remains)}};
        if (!c.warnings.empty()) records.push_back({0x04, c.warnings});
        ASSERT_TRUE(Fill(reply, records));
        reply.SetErrorCodes(c.errorCodes);
        reply.SetInkSlotStates(c.slots);
        std::vector<InkInfo> inks;
        ASSERT_EQ(reply.GetInkInfo(inks), PIOErr::OK);
        EXPECT_EQ(Words(inks), c.words);
    }
}

TEST(StatusReplyRecordsTest, Tanks) {
    struct Case {
        const char* name;
        Bytes data;
        Bytes warnings;
        std::vector<int> errorCodes;
        PIOErr result;
        size_t tanks;
        uint64_t word;
    };
    const std::vector<Case> cases = {
        {"plain", {60}, {}, {}, PIOErr::OK, 1, 0},
        {"all states", {60}, {34}, {46, 45}, PIOErr::OK, 1, F::Low | F::End | F::Unknown},
        {"unknown", {60}, {33}, {45}, PIOErr::OK, 1, F::Unknown},
        {"two tanks", {60, 70}, {34}, {46}, PIOErr::PrinterReply, 2, 0},
        {"empty record", {}, {}, {}, PIOErr::PrinterReply, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, {{0x0D, c.data}, {0x04, c.warnings}}));
        reply.SetErrorCodes(c.errorCodes);
        std::vector<LevelInfo> tanks = {LevelInfo{}};  // a caller's old list is replaced
        EXPECT_EQ(reply.GetTankInfo(tanks), c.result);
        ASSERT_EQ(tanks.size(), c.tanks);
        if (c.tanks > 0) {
            EXPECT_EQ(tanks[0].value, c.data[0]);
            EXPECT_EQ(tanks[0].state.word, c.word);
        }
    }
    std::vector<LevelInfo> tanks = {LevelInfo{}};
    EXPECT_EQ(StatusReply().GetTankInfo(tanks), PIOErr::PrinterReply);
    EXPECT_TRUE(tanks.empty());
}

TEST(StatusReplyRecordsTest, Replacements) {
    struct Case {
        const char* name;
        Bytes data;
        Bytes warnings;
        std::vector<int> errorCodes;
        PIOErr result;
        uint64_t word;
    };
    const std::vector<Case> cases = {
        {"plain", {80}, {}, {}, PIOErr::OK, 0},
        {"low end unknown", {80}, {72}, {81, 82}, PIOErr::OK, F::Low | F::End | F::Unknown},
        {"value i", {'i'}, {}, {}, PIOErr::OK, F::Unknown},
        {"value n", {'n'}, {}, {}, PIOErr::OK, F::Error},
        {"empty record", {}, {}, {}, PIOErr::PrinterReply, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, {{0x43, c.data}, {0x04, c.warnings}}));
        reply.SetErrorCodes(c.errorCodes);
        std::vector<LevelInfo> parts(3);
        EXPECT_EQ(reply.GetReplacements(parts), c.result);
        if (c.result == PIOErr::OK) {
            ASSERT_EQ(parts.size(), 1u);
            EXPECT_EQ(parts[0].value, c.data[0]);
            EXPECT_EQ(parts[0].state.word, c.word);
        } else {
            EXPECT_TRUE(parts.empty());
        }
    }
}

TEST(StatusReplyRecordsTest, Heater) {
    struct Case {
        const char* name;
        Bytes data;
        PIOErr result;
        int unit;
        int setting;
        int current;
        int state;
    };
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
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, {{0x2E, c.data}}));
        int unit = 7;
        std::vector<HeaterInfo> heaters;
        EXPECT_EQ(reply.GetHeaterInfo(unit, heaters), c.result);
        EXPECT_EQ(unit, c.unit);
        if (c.result != PIOErr::OK) {
            EXPECT_TRUE(heaters.empty());
            continue;
        }
        ASSERT_EQ(heaters.size(), 1u);
        EXPECT_EQ(heaters[0].settingTemp, c.setting);
        EXPECT_EQ(heaters[0].currentTemp, c.current);
        EXPECT_EQ(heaters[0].state, c.state);
    }
}

TEST(StatusReplyRecordsTest, PaperRemain) {
    struct Case {
        const char* name;
        Bytes data;
        PIOErr result;
        int unit;
        int remain;
    };
    const std::vector<Case> cases = {
        {"feet", {1, 0x10, 0x27}, PIOErr::OK, 1, 10000},
        {"one byte", {2, 7}, PIOErr::OK, 2, 7},
        {"four bytes", {0, 0x78, 0x56, 0x34, 0x12}, PIOErr::OK, 0, 0x12345678},
        {"top bit", {0, 0xFF, 0xFF, 0xFF, 0xFF}, PIOErr::OK, 0, -1},
        {"five bytes", {0, 1, 0, 0, 0, 0}, PIOErr::PrinterReply, 0, 0},
        {"unit only", {1}, PIOErr::PrinterReply, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReply reply;
        ASSERT_TRUE(Fill(reply, {{0x21, c.data}}));
        int unit = 9, remain = 9;
        EXPECT_EQ(reply.GetPaperRemain(unit, remain), c.result);
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(remain, c.remain);
    }
    int unit = 9, remain = 9;
    EXPECT_EQ(StatusReply().GetPaperRemain(unit, remain), PIOErr::PrinterReply);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(remain, 0);
}

TEST(StatusReplyRecordsTest, MediaRecord) {
    StatusReply reply;
    EXPECT_EQ(reply.ParseMediaRecord(), PIOErr::PrinterReply);
    MediaRecord media;
    EXPECT_EQ(reply.GetMediaRecord(media), PIOErr::Sequence);
    EXPECT_EQ(reply.GetCurrentBank(), -1);
    EXPECT_LT(reply.GetMediaWidth(), 0);

    const Bytes eleven = {0, 0x34, 0x12, 3, 4, 1, 0x10, 0x27, 0x08, 0x01, 5};
    ASSERT_TRUE(Fill(reply, {{0x3F, eleven}}));
    EXPECT_EQ(reply.ParseMediaRecord(), PIOErr::PrinterReply);
    EXPECT_EQ(reply.GetCurrentBank(), -1);
    ASSERT_EQ(reply.GetMediaRecord(media), PIOErr::OK);
    EXPECT_EQ(media, MediaRecord());

    Bytes twelve = eleven;
    twelve.push_back(11);
    ASSERT_TRUE(Fill(reply, {{0x3F, twelve}}));
    ASSERT_EQ(reply.ParseMediaRecord(), PIOErr::OK);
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
    EXPECT_EQ(reply.GetCurrentBank(), 5);
}

}  // namespace
}  // namespace PrinterLib

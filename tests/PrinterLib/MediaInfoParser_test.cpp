/*
 * Checks how a media record, a run of items made of an id byte, a length byte and data, is split
 * up and turned into JSON members. Parse yields pointers to the items inside the caller's buffer,
 * and ReadMediaItems looks them up by a table of expected items, so the buffer must stay alive
 * until the values are read. The reader answers null when nothing required is missing, and
 * otherwise the table entry that failed.
 */
#include "PrinterLib/MediaInfoParser.h"

#include <gtest/gtest.h>

#include <vector>

#include "PrinterLib/MediaItem.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// (id, offset of the item's id byte) of every item found.
std::vector<std::pair<int, long>> ParsedItems(const Bytes& data) {
    // Pointers are turned into offsets, which can be written down in the expected tables and
    // printed on failure.
    std::vector<std::pair<int, long>> out;
    for (const auto& [id, at] : MediaInfoParser().Parse(data.data(), data.size())) {
        out.emplace_back(id, at - data.data());
    }
    return out;
}

TEST(MediaInfoParserTest, ItemsAreFoundWithTheLastOfTheSameIdWinning) {
    struct Case {
        Bytes data;
        std::vector<std::pair<int, long>> items;
    };
    // In the first row id 0x01 stands at offsets 0 and 6, and 6 is kept. Items of length zero
    // count as found, as in the row with 0x23 and 0x24, yet a buffer of just the two bytes 01 00
    // yields nothing.
    const Case cases[] = {
        {{0x01, 0x01, 0x05, 0x03, 0x01, 0x07, 0x01, 0x01, 0x09}, {{0x01, 6}, {0x03, 3}}},
        // An item whose data would run past the end is not taken, nor are
        // the bytes after it.
        {{0x01, 0x01, 0x05, 0x23, 0x09, 'A', 'B'}, {{0x01, 0}}},
        // A lone header byte at the end.
        {{0x01, 0x01, 0x05, 0x04}, {{0x01, 0}}},
        {{0x23, 0x00, 0x24, 0x00}, {{0x23, 0}, {0x24, 2}}},
        {{0x01, 0x00}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParsedItems(c.data), c.items) << ::testing::PrintToString(c.data);
    }
    EXPECT_TRUE(MediaInfoParser().Parse(nullptr, 9).empty());
}

TEST(MediaInfoParserTest, SplitRecordsTakesWholeNineByteRecords) {
    // 20 bytes hold two records, at offsets 0 and 9; the last two bytes are dropped. The records
    // are pointers into the data, not copies.
    const Bytes data(20, 0);
    const auto records = MediaInfoParser().SplitRecords(data.data(), data.size());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], data.data() + 9);
    EXPECT_TRUE(MediaInfoParser().SplitRecords(data.data(), 8).empty());
    EXPECT_TRUE(MediaInfoParser().SplitRecords(nullptr, 20).empty());
}

TEST(MediaInfoParserTest, ItemValuesAreLittleEndianAndNamesLoseTrailingSpace) {
    // The bytes 34 12 read as 0x1234, which is 4660. In the text the space between A and B stays,
    // while the space, tab and carriage return at the end go.
    const Bytes record = {0x15, 0x02, 0x34, 0x12, 0x24, 0x04, 0x78, 0x56, 0x34,
                          0x12, 0x23, 0x06, 'A',  ' ',  'B',  ' ',  '\t', '\r'};
    const std::vector<MediaItem> items = {
        {0x15, "AvoidRubbing", MediaValue::Word, "w"},
        {0x24, "MediaID", MediaValue::Dword, "d"},
        {0x23, "MediaName", MediaValue::Text, "t"},
    };
    picojson::object out;
    EXPECT_EQ(ReadMediaItems(items, MediaInfoParser().Parse(record.data(), record.size()), out),
              nullptr);
    EXPECT_EQ(out["AvoidRubbing"].get<double>(), 4660);
    EXPECT_EQ(out["MediaID"].get<double>(), 0x12345678);
    EXPECT_EQ(out["MediaName"].get<std::string>(), "A B");
}

TEST(MediaInfoParserTest, NumberItemShorterThanItsWidthCountsAsMissing) {
    // The 16-bit item holds one byte; its second would be the next item's id.
    const Bytes record = {0x15, 0x01, 0x34, 0x4A, 0x00};
    // The short optional item is listed first to show that it does not stop the read; the required
    // one after it does. Reading past its single byte would have given 0x4A34 instead of a
    // failure.
    const std::vector<MediaItem> items = {
        {0x4A, "ColorShadingReduction", MediaValue::Byte, nullptr, false},
        {0x15, "AvoidRubbing", MediaValue::Word, "Not found AvoidRubbing"},
    };
    picojson::object out;
    const MediaItem* missing =
        ReadMediaItems(items, MediaInfoParser().Parse(record.data(), record.size()), out);
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing->missing, "Not found AvoidRubbing");
    EXPECT_TRUE(out.empty()) << "the short optional item is left out";
}

}  // namespace
}  // namespace PrinterLib

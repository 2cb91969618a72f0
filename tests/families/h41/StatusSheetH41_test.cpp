/*
 * Pins down the H41 status sheet table and the way its entries steer decoding. The first test
 * compares the live table, entry by entry, with a second copy written out here, so a change to
 * either one alone fails. The others wrap a few bytes as an item, decode them against one category
 * of the live table and look at the resulting JSON value. An item with the wrong length, or one
 * the table does not list, still decodes but has a null value.
 */
#include "families/h41/StatusSheetH41.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>


namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The family's table as the printer documentation lists it: (item, type,
// count, element size, order) per category.
const StatusSheetTable kListed = {
    {0x00,
     {{0x01, 3, 1, 6, 0},
      {0x02, 0, 1, 0, 0},
      {0x03, 0, 1, 10, 0},
      {0x04, 0, 1, 0, 0},
      {0x05, 3, 1, 6, 0},
      {0x0B, 0, 1, 0, 0},
      {0x0C, 13, 1, 20, 0}}},
    {0x01, {{0x01, 1, 1, 2, 0}, {0x02, 1, 1, 2, 0}, {0x03, 1, 1, 2, 0}, {0x04, 8, 1, 1, 0},
            {0x05, 8, 1, 1, 0}, {0x06, 8, 1, 1, 0}, {0x09, 1, 1, 1, 0}, {0x0A, 1, 1, 1, 0},
            {0x0F, 1, 1, 1, 0}, {0x10, 1, 1, 1, 0}, {0x12, 1, 1, 2, 0}, {0x15, 8, 1, 1, 0},
            {0x35, 1, 1, 1, 0}, {0x3B, 1, 1, 2, 0}, {0x3C, 8, 1, 1, 0}, {0x48, 8, 1, 1, 0},
            {0x4A, 1, 2, 2, 0}, {0x4B, 1, 1, 1, 0}, {0x4C, 8, 1, 1, 0}, {0x4D, 1, 1, 4, 0},
            {0x4F, 1, 1, 1, 0}, {0x51, 7, 1, 1, 0}, {0x54, 1, 1, 2, 0}, {0x6E, 8, 1, 1, 0},
            {0x6F, 1, 1, 1, 0}, {0x70, 1, 1, 4, 0}}},
    {0x03,
     {{0x02, 1, 1, 4, 0},
      {0x03, 1, 4, 4, 0},
      {0x04, 3, 1, 6, 0},
      {0x05, 1, 1, 1, 0},
      {0x06, 3, 1, 6, 0},
      {0x07, 1, 1, 2, 0},
      {0x0C, 3, 1, 6, 0},
      {0x0D, 1, 1, 2, 0},
      {0x16, 3, 1, 6, 0},
      {0x17, 1, 1, 2, 0},
      {0x1A, 3, 1, 6, 0},
      {0x1B, 3, 1, 6, 0},
      {0x26, 3, 1, 6, 0},
      {0x27, 1, 1, 2, 0}}},
    {0x04,
     {{0x01, 0, 0, 9, 0},
      {0x02, 3, 0, 6, 0},
      {0x04, 1, 0, 1, 0},
      {0x05, 3, 0, 6, 0},
      {0x06, 1, 1, 1, 0},
      {0x07, 1, 1, 1, 0},
      {0x09, 0, 0, 10, 0}}},
    {0x07, {{0x01, 10, 0, 4, 0}, {0x02, 3, 0, 6, 0}, {0x03, 1, 0, 1, 0}}},
};

TEST(StatusSheetH41Test, TableIsTheListedOne) {
    // The sheet object is a temporary that is gone after this statement, so the reference is
    // usable only because the table does not belong to the object. The address check at the end of
    // the test holds this in place.
    const StatusSheetTable& table = StatusSheetH41().GetCategoryTable();
    ASSERT_EQ(table.size(), kListed.size());
    for (std::size_t c = 0; c < table.size(); ++c) {
        EXPECT_EQ(table[c].code, kListed[c].code);
        // The sizes must match before the loop, as kListed is indexed with the live table's
        // positions. Order counts too: the same items in another order fail.
        ASSERT_EQ(table[c].items.size(), kListed[c].items.size()) << "category " << c;
        for (std::size_t i = 0; i < table[c].items.size(); ++i) {
            EXPECT_TRUE(table[c].items[i] == kListed[c].items[i])
                << "category " << int(kListed[c].code) << " item "
                << int(kListed[c].items[i].itemId);
        }
    }
    EXPECT_EQ(&StatusSheetH41().GetCategoryTable(), &StatusSheetH41().GetCategoryTable());
}

// Returns a reference into the family's table, not a copy. An unlisted code throws, which the test
// framework reports as a failure of the running test.
const StatusSheetCategory& Category(std::uint8_t code) {
    for (const StatusSheetCategory& c : H41StatusSheetTable()) {
        if (c.code == code) return c;
    }
    throw std::logic_error("no category");
}

// One item decoded in its category: its "value".
picojson::value Value(std::uint8_t code, std::uint8_t item, const Bytes& data) {
    // An item is framed as its number, one length byte and the data, so the data must stay within
    // 255 bytes for the length to be right.
    Bytes field = {item, static_cast<std::uint8_t>(data.size())};
    field.insert(field.end(), data.begin(), data.end());
    picojson::object items;
    EXPECT_EQ(StatusSheet::DecodeCategory(field, Category(code), items),
              StatusSheet::ItemResult::kDecoded);
    // Indexing inserts a null entry when the key is missing, so a decoded item is recognised by
    // its rawValue string, which is expected even where the value is null.
    const picojson::value& entry = items[StatusSheet::MemberKey(item)];
    EXPECT_TRUE(entry.get("rawValue").is<std::string>());
    return entry.get("value");
}

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(StatusSheetH41Test, ItemsOfTheFamilysOwnDescriptors) {
    // The item takes 20 characters, two hex digits for each letter: 48 becomes H, 34 becomes 4.
    // The four characters on the next line are too short for it and give null.
    EXPECT_EQ(Value(0x00, 0x0C, Ascii("48343130305345524941")).to_str(), "H4100SERIA");
    EXPECT_TRUE(Value(0x00, 0x0C, Ascii("4834")).is<picojson::null>());
    // The table gives this item two elements of two bytes, low byte first, so 01 00 02 00 reads as
    // 1 and 2. Two bytes fill only one element, and the result is null rather than a shorter list.
    EXPECT_EQ(Value(0x01, 0x4A, {0x01, 0x00, 0x02, 0x00}).serialize(), "[1,2]");
    EXPECT_TRUE(Value(0x01, 0x4A, {0x01, 0x00}).is<picojson::null>());
    // Four elements of four bytes; the last, 00 00 00 01, has its high byte at the end and gives
    // 0x01000000, or 16777216.
    EXPECT_EQ(Value(0x03, 0x03, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 1}).serialize(),
              "[1,2,3,16777216]");
}

// None of these items is in its category of the table above. Value() also expects kDecoded and a
// rawValue for each, so an unlisted item neither stops the decoding nor disappears from the
// result.
TEST(StatusSheetH41Test, ItemsOfOtherFamiliesHaveNoValue) {
    for (const auto& [code, item] :
         std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0x00, 0x07},
                                                            {0x00, 0x08},
                                                            {0x00, 0x09},
                                                            {0x01, 0x4E},
                                                            {0x01, 0x50},
                                                            {0x01, 0x6A},
                                                            {0x01, 0x6B},
                                                            {0x03, 0x1E},
                                                            {0x03, 0x1F}}) {
        EXPECT_TRUE(Value(code, item, {1, 2, 3, 4}).is<picojson::null>())
            << int(code) << "/" << int(item);
    }
}

}  // namespace
}  // namespace PrinterLib

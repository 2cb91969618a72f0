// The K27 status sheets: the sheet each model name chooses, its table, and
// how its category 04h arrays come out in the model's element order.
#include "families/k27/StatusSheetK27.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "families/k27/ModelNames.h"
#include "tests/families/k27/K27Family.h"

namespace PrinterLib {
namespace {

// A missing category adds a failure but lets the test run on. The empty category is static because
// a reference to it is returned; with no items in it, every item counts as undescribed.
const StatusSheetCategory& Category(const StatusSheetTable& table, std::uint8_t code) {
    for (const StatusSheetCategory& category : table) {
        if (category.code == code) return category;
    }
    static const StatusSheetCategory none{};
    ADD_FAILURE() << "no category " << int(code);
    return none;
}

// The tables as the printer documentation lists them: (item, type, count,
// element size, order) per category; order is the model's for the arrays
// of category 04h.
StatusSheetTable Listed(std::int32_t order) {
    // A count of 0 leaves the number of elements to the length of the item: at six bytes each, 36
    // bytes give six dates and 24 give four. Item 07h of category 04h has a fixed count of 1, so
    // it takes no order even in models that have one.
    return {
        {0x00,
         {{0x01, 3, 1, 6, 0},
          {0x02, 0, 1, 0, 0},
          {0x03, 0, 1, 10, 0},
          {0x04, 0, 1, 0, 0},
          {0x05, 3, 1, 6, 0},
          {0x07, 5, 1, 4, 0},
          {0x08, 5, 1, 4, 0},
          {0x09, 5, 1, 4, 0}}},
        {0x01, {{0x01, 1, 1, 2, 0}, {0x02, 1, 1, 2, 0}, {0x04, 8, 1, 1, 0}, {0x06, 8, 1, 1, 0},
                {0x09, 1, 1, 1, 0}, {0x12, 1, 1, 2, 0}, {0x17, 8, 1, 1, 0}, {0x19, 8, 1, 1, 0},
                {0x20, 1, 1, 1, 0}, {0x21, 1, 1, 1, 0}, {0x3B, 1, 1, 2, 0}, {0x48, 8, 1, 1, 0},
                {0x49, 8, 1, 1, 0}, {0x54, 1, 1, 2, 0}}},
        {0x03,
         {{0x02, 1, 1, 4, 0},
          {0x06, 3, 1, 6, 0},
          {0x07, 1, 1, 2, 0},
          {0x0C, 3, 1, 6, 0},
          {0x0D, 1, 1, 2, 0}}},
        {0x04,
         {{0x01, 0, 0, 9, order},
          {0x02, 3, 0, 6, order},
          {0x04, 1, 0, 1, order},
          {0x05, 3, 0, 6, order},
          {0x07, 1, 1, 1, 0}}},
        {0x07, {{0x01, 10, 0, 4, 0}, {0x02, 3, 0, 6, 0}, {0x03, 1, 0, 1, 0}}},
    };
}

// Writes a table as text so that two can be compared at once and a difference can be read in the
// failure message. Numbers are decimal, so item 02h of category 04h with order 32 appears as "(2 3
// 0 6 32)" in the line "category 4:".
std::string Rows(const StatusSheetTable& table) {
    std::string text;
    for (const StatusSheetCategory& c : table) {
        text += "category " + std::to_string(c.code) + ":";
        for (const StatusSheetItemDescriptor& r : c.items) {
            text += " (" + std::to_string(r.itemId) + " " + std::to_string(r.type) + " " +
                    std::to_string(r.count) + " " + std::to_string(r.elementSize) + " " +
                    std::to_string(r.order) + ")";
        }
        text += "\n";
    }
    return text;
}

TEST(StatusSheetK27Test, TablesAreTheListedOnes) {
    // The models differ in the order value alone; the rest of the expected table is the same for
    // the four of them.
    const std::pair<const char*, std::int32_t> models[] = {
        {ModelNameK27, 0},
        {ModelNameK27H_FpFy, 8},
        {ModelNameK27H_LcLm, 16},
        {ModelNameK27H_OrVi, 32},
    };
    for (const auto& [model, order] : models) {
        // The sheet is found by model name within the family, and the result is asserted before
        // use because Create() hands back a pointer.
        const auto sheet = StatusSheet::Create(testutil::K27Family(), model);
        ASSERT_TRUE(sheet) << model;
        EXPECT_EQ(Rows(sheet->GetCategoryTable()), Rows(Listed(order))) << model;
    }
}

// Item 02h of category 04h with six dates A0..A5 (the date An is six bytes
// n), as each model's sheet renders it.
struct OrderCase {
    // The elements give, for each place in the output, the index of the date in the reply: {2, 3,
    // 4, 5, 1, 0} starts with the third date and ends with the first.
    const char* model;
    std::vector<int> elements;
};

TEST(StatusSheetK27Test, CategoryFourArraysFollowTheModelsOrder) {
    // Orders 8 and 16 give the same sequence, and order 32 swaps the last two. Order 0 leaves the
    // dates as they arrived.
    const OrderCase cases[] = {
        {ModelNameK27, {0, 1, 2, 3, 4, 5}},
        {ModelNameK27H_FpFy, {2, 3, 4, 5, 1, 0}},
        {ModelNameK27H_LcLm, {2, 3, 4, 5, 1, 0}},
        {ModelNameK27H_OrVi, {2, 3, 4, 5, 0, 1}},
    };
    std::vector<std::uint8_t> item = {0x02, 36};
    // The item is its number, the length 36 and then six dates of six equal bytes, so each
    // rendered date shows which element it came from.
    for (std::uint8_t n = 0; n < 6; ++n) item.insert(item.end(), 6, n);
    for (const OrderCase& c : cases) {
        const auto sheet = StatusSheet::Create(testutil::K27Family(), c.model);
        ASSERT_TRUE(sheet);
        // The decoder adds its members to the entry's value, so that value has to start as a JSON
        // object.
        StatusSheet::Entry entry{"", picojson::value(picojson::object())};
        int consumed = 0;
        ASSERT_EQ(StatusSheet::DecodeCategoryItem(item.data(), item.size(),
                                                  Category(sheet->GetCategoryTable(), 0x04), entry,
                                                  consumed),
                  StatusSheet::ItemResult::kDecoded)
            << c.model;
        // Two bytes of number and length plus 36 of data: this is how far a caller must move on to
        // reach the next item.
        EXPECT_EQ(consumed, 38);
        const picojson::value& value = entry.second.get("value");
        ASSERT_TRUE(value.is<picojson::array>()) << c.model << " " << entry.second.serialize();
        std::vector<std::string> expected;
        for (int n : c.elements) {
            // Twelve digits and the closing zero byte. Each byte is rendered as two decimal
            // digits, so date 3 is "030303030303".
            char digits[13];
            std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d%02d%02d", n, n, n, n, n, n);
            expected.push_back(digits);
        }
        std::vector<std::string> actual;
        for (const picojson::value& e : value.get<picojson::array>()) {
            // An element that is not a string is compared by its JSON text, so a wrong type shows
            // up as a mismatch and does not stop the test.
            actual.push_back(e.is<std::string>() ? e.get<std::string>() : e.serialize());
        }
        EXPECT_EQ(actual, expected) << c.model;
    }
}

TEST(StatusSheetK27Test, ItemSevenOfCategoryFourIsOneNumberInEveryModel) {
    // One element of one byte, with the value 42.
    const std::vector<std::uint8_t> item = {0x07, 1, 42};
    for (const char* model :
         {ModelNameK27, ModelNameK27H_FpFy, ModelNameK27H_LcLm, ModelNameK27H_OrVi}) {
        const auto sheet = StatusSheet::Create(testutil::K27Family(), model);
        StatusSheet::Entry entry{"", picojson::value(picojson::object())};
        int consumed = 0;
        ASSERT_EQ(StatusSheet::DecodeCategoryItem(item.data(), item.size(),
                                                  Category(sheet->GetCategoryTable(), 0x04), entry,
                                                  consumed),
                  StatusSheet::ItemResult::kDecoded);
        // With the fixed count of 1 the value is a bare number and not an array of one.
        EXPECT_EQ(entry.second.get("value"), picojson::value(42.0)) << model;
    }
}

// An item whose length runs past the reply is never read past; one the
// table does not describe keeps its raw value and a null value.
TEST(StatusSheetK27Test, ShortAndUndescribedItems) {
    const auto sheet = StatusSheet::Create(testutil::K27Family(), ModelNameK27H_OrVi);
    const StatusSheetTable& table = sheet->GetCategoryTable();
    // The length says 36 but three bytes follow, so the item has to be refused as a whole, with no
    // date made from what is there.
    const std::vector<std::uint8_t> cut = {0x02, 36, 1, 2, 3};
    StatusSheet::Entry entry{"", picojson::value(picojson::object())};
    int consumed = 0;
    EXPECT_EQ(StatusSheet::DecodeCategoryItem(cut.data(), cut.size(), Category(table, 0x04), entry,
                                              consumed),
              StatusSheet::ItemResult::kRefused);

    // Fewer than the six elements the order names: those there, in its
    // order, and nothing read past them.
    std::vector<std::uint8_t> four = {0x02, 24};
    // Four dates, 24 bytes. This model's order is 2, 3, 4, 5, 0, 1; elements 4 and 5 do not exist
    // and are passed over, which leaves 2, 3, 0, 1.
    for (std::uint8_t n = 0; n < 4; ++n) four.insert(four.end(), 6, n);
    StatusSheet::Entry fewer{"", picojson::value(picojson::object())};
    ASSERT_EQ(StatusSheet::DecodeCategoryItem(four.data(), four.size(), Category(table, 0x04),
                                              fewer, consumed),
              StatusSheet::ItemResult::kDecoded);
    EXPECT_EQ(fewer.second.get("value").serialize(),
              R"(["020202020202","030303030303","000000000000","010101010101"])");

    // Neither item 0Bh of category 00h nor 4Eh of category 01h is in the listed tables. The
    // category itself is known, so the item is still decoded and its length can be stepped over.
    for (const auto& [code, id] : {std::pair{0x00, 0x0B}, std::pair{0x01, 0x4E}}) {
        const std::vector<std::uint8_t> item = {static_cast<std::uint8_t>(id), 1, 0x41};
        StatusSheet::Entry other{"", picojson::value(picojson::object())};
        ASSERT_EQ(StatusSheet::DecodeCategoryItem(item.data(), item.size(),
                                                  Category(table, static_cast<std::uint8_t>(code)),
                                                  other, consumed),
                  StatusSheet::ItemResult::kDecoded);
        // The raw value is the data in hexadecimal, so byte 41h is the text "41" and not the
        // letter it would be in ASCII.
        EXPECT_EQ(other.second.get("rawValue"), picojson::value("41"));
        EXPECT_TRUE(other.second.get("value").is<picojson::null>());
    }
}

}  // namespace
}  // namespace PrinterLib

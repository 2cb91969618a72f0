/*
 * Checks the category tables of the K47 status sheet classes against a hand-written copy. The four
 * K47 variants must equal kListed, and the D47 table must equal kListed without two items.
 * SameTable walks both tables in step, so the order of categories and items counts too. A last
 * test checks that objects of one class share a single table.
 */
#include "families/k47/StatusSheetK47.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>


namespace PrinterLib {
namespace {

using Row = StatusSheetItemDescriptor;

// The family's table as the printer documentation lists it: (item, type,
// count, element size, order) per category.
const StatusSheetTable kListed = {
    {0x00,
     {{0x01, 3, 1, 6, 0},
      {0x02, 0, 1, 0, 0},
      {0x03, 0, 1, 10, 0},
      {0x04, 0, 1, 0, 0},
      {0x05, 3, 1, 6, 0},
      {0x07, 5, 1, 4, 0},
      {0x08, 5, 1, 4, 0},
      {0x09, 5, 1, 4, 0},
      {0x0B, 0, 1, 0, 0}}},
    {0x01, {{0x01, 1, 1, 2, 0}, {0x02, 1, 1, 2, 0}, {0x03, 1, 1, 2, 0}, {0x04, 8, 1, 1, 0},
            {0x05, 8, 1, 1, 0}, {0x06, 8, 1, 1, 0}, {0x09, 1, 1, 1, 0}, {0x0F, 1, 1, 1, 0},
            {0x10, 1, 1, 1, 0}, {0x12, 1, 1, 2, 0}, {0x35, 1, 1, 1, 0}, {0x3B, 1, 1, 2, 0},
            {0x3C, 8, 1, 1, 0}, {0x4A, 1, 1, 2, 0}, {0x4B, 1, 1, 1, 0}, {0x4C, 8, 1, 1, 0},
            {0x4D, 1, 1, 4, 0}, {0x4E, 1, 1, 1, 0}, {0x4F, 1, 1, 1, 0}, {0x50, 1, 1, 1, 0},
            {0x51, 7, 1, 1, 0}, {0x54, 1, 1, 2, 0}, {0x6A, 1, 1, 1, 0}, {0x6B, 1, 1, 1, 0}}},
    {0x03,
     {{0x02, 1, 1, 4, 0},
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
      {0x1E, 3, 1, 6, 0},
      {0x1F, 1, 1, 2, 0}}},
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

// Derives the D47 table from a copy of kListed, so an edit to the common rows reaches both
// expectations.
StatusSheetTable ListedForD47() {
    StatusSheetTable table = kListed;
    // Index 1 is a position, not a code: it holds category 0x01 because that is the second entry
    // of kListed. Inserting a category before it would filter the wrong one.
    auto& items = table[1].items;
    std::vector<Row> kept;
    for (const Row& r : items) {
        if (r.itemId != 0x4E && r.itemId != 0x50) kept.push_back(r);
    }
    // The kept rows stay in their listed order, which SameTable needs.
    items = kept;
    return table;
}

::testing::AssertionResult SameTable(const StatusSheetTable& actual,
                                     const StatusSheetTable& expected) {
    // The sizes are compared first because the loops below index expected with positions taken
    // from actual.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << actual.size() << " categories";
    }
    for (std::size_t c = 0; c < actual.size(); ++c) {
        const auto& a = actual[c];
        const auto& e = expected[c];
        if (a.code != e.code) return ::testing::AssertionFailure() << "category " << c;
        if (a.items.size() != e.items.size()) {
            // The int casts make the codes print as decimal numbers, so category 0x04 item 0x09 is
            // reported as "category 4 item 9".
            return ::testing::AssertionFailure()
                   << "category " << int(e.code) << ": " << a.items.size() << " items";
        }
        for (std::size_t i = 0; i < a.items.size(); ++i) {
            if (a.items[i] != e.items[i]) {
                return ::testing::AssertionFailure()
                       << "category " << int(e.code) << " item " << int(e.items[i].itemId);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(StatusSheetK47Test, TablesAreTheListedOnes) {
    EXPECT_TRUE(SameTable(StatusSheetK47().GetCategoryTable(), kListed));
    EXPECT_TRUE(SameTable(StatusSheetK47H_FpFy().GetCategoryTable(), kListed));
    EXPECT_TRUE(SameTable(StatusSheetK47H_LcLm().GetCategoryTable(), kListed));
    EXPECT_TRUE(SameTable(StatusSheetK47H_OrV().GetCategoryTable(), kListed));
    EXPECT_TRUE(SameTable(StatusSheetD47().GetCategoryTable(), ListedForD47()));
    // Category 0x01 lists 24 items and the D47 lacks 0x4E and 0x50, which leaves 22. The fixed
    // number also catches a filter in ListedForD47 that removes nothing.
    EXPECT_EQ(StatusSheetD47().GetCategoryTable()[1].items.size(), 22u);
}

TEST(StatusSheetK47Test, TableIsBuiltOnceAndKept) {
    const StatusSheetK47 first;
    const StatusSheetK47 second;
    // Compares addresses, not contents: two live objects returning the same address must share the
    // table.
    EXPECT_EQ(&first.GetCategoryTable(), &second.GetCategoryTable());
    // Both temporaries live until the whole expression ends, so equal addresses cannot come from
    // reused storage.
    EXPECT_EQ(&StatusSheetD47().GetCategoryTable(), &StatusSheetD47().GetCategoryTable());
}

}  // namespace
}  // namespace PrinterLib

/*
 * Checks that PrintSettingTable stores, reads, lists and deletes rows keyed by printer, bank and
 * data type. The fixture writes four known rows through Replace before each test, and the tests
 * compare what the table returns, or what a second connection finds in the file, with those rows.
 * A final test without tables covers the failure results.
 */
#include "db/PrintSettingTable.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/db/ManagementDatabase.h"

namespace {

using VerrinDB::PrintSettingRecord;
using VerrinDB::PrintSettingTable;

PrintSettingRecord Setting(const std::string& id, int bank, const std::string& type,
                           testdb::Bytes bin, const std::string& text) {
    PrintSettingRecord r;
    r.printer_id = id;
    r.bank_no = bank;
    r.data_type = type;
    r.bin_data = std::move(bin);
    r.text_data = text;
    return r;
}

class PrintSettingTableTest : public ::testing::Test {
protected:
    // Uses a table object of its own, gone before the test body makes another. When gtest calls
    // this, a failed ASSERT skips the test body; when a test calls it directly, the ASSERT only
    // leaves this function.
    void SetUp() override {
        PrintSettingTable table(shared_.Path().c_str());
        for (const auto& r : rows_) ASSERT_TRUE(table.Replace(r));
    }

    // Lists the keys left as "K1/1/curve". Sorting in SQL gives a fixed order, so results can be
    // compared directly.
    std::vector<std::string> Remaining() {
        std::vector<std::string> keys;
        for (const auto& row : shared_.Query("SELECT printer_id, bank_no, data_type FROM "
                                             "print_settings ORDER BY 1, 2, 3")) {
            keys.push_back(*row[0] + "/" + *row[1] + "/" + *row[2]);
        }
        return keys;
    }

    testdb::ManagementDatabase shared_;
    // The NULs around 0x01 reveal a blob handled as a C string, and the "curve" row covers empty
    // data and text. Bank 2 and K2 are there to show a delete that reaches too far.
    const std::vector<PrintSettingRecord> rows_ = {
        Setting("K1", 1, "profile", {0x00, 0x01, 0x00}, "first"),
        Setting("K1", 1, "curve", {}, ""),
        Setting("K1", 2, "profile", {0x02}, "second"),
        Setting("K2", 1, "profile", {0x03}, "other printer"),
    };
};

TEST_F(PrintSettingTableTest, RowsRoundTripExactly) {
    PrintSettingTable table(shared_.Path().c_str());
    for (const auto& r : rows_) {
        // Prefilled with values found in no row, so a field that Get fails to set is noticed. For
        // "curve" it must even empty bin_data and text_data.
        PrintSettingRecord read = Setting("x", 9, "x", {9, 9}, "x");
        ASSERT_TRUE(table.Get(r.printer_id, r.bank_no, r.data_type, &read));
        EXPECT_EQ(read.printer_id, r.printer_id);
        EXPECT_EQ(read.bank_no, r.bank_no);
        EXPECT_EQ(read.data_type, r.data_type);
        EXPECT_EQ(read.bin_data, r.bin_data);
        EXPECT_EQ(read.text_data, r.text_data);
    }
    // Replace overwrites the row of the same key.
    ASSERT_TRUE(table.Replace(Setting("K1", 1, "profile", {0x07}, "changed")));
    PrintSettingRecord read;
    ASSERT_TRUE(table.Get("K1", 1, "profile", &read));
    EXPECT_EQ(read.text_data, "changed");
    EXPECT_EQ(shared_.Count("print_settings"), 4);
}

TEST_F(PrintSettingTableTest, GetOfAMissingRowLeavesTheRecord) {
    PrintSettingTable table(shared_.Path().c_str());
    PrintSettingRecord read = Setting("keep", 7, "keep", {7}, "keep");
    EXPECT_FALSE(table.Get("K1", 3, "profile", &read));
    EXPECT_EQ(read.printer_id, "keep");
    EXPECT_EQ(read.bin_data, testdb::Bytes{7});
}

TEST_F(PrintSettingTableTest, DataTypesOfABank) {
    PrintSettingTable table(shared_.Path().c_str());
    std::vector<std::string> types = {"stale"};
    ASSERT_TRUE(table.GetDataTypes("K1", 1, &types));
    // Sorted here so that the check does not depend on the order the rows come back in.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"curve", "profile"}));
    // A bank without rows is a success with an empty list, not a failure, and the two types of the
    // previous call are dropped.
    ASSERT_TRUE(table.GetDataTypes("K1", 5, &types));
    EXPECT_TRUE(types.empty());
}

TEST_F(PrintSettingTableTest, DeleteNarrowsByBankAndType) {
    struct Case {
        int bank;
        const char* type;
        std::vector<std::string> remaining;
    };
    // Bank -1 matches every bank and an empty type every type, alone or together. Bank 0 is an
    // ordinary number with no rows, so that delete succeeds and removes nothing.
    const Case cases[] = {
        {1, "profile", {"K1/1/curve", "K1/2/profile", "K2/1/profile"}},
        {-1, "profile", {"K1/1/curve", "K2/1/profile"}},
        {1, "", {"K1/2/profile", "K2/1/profile"}},
        {-1, "", {"K2/1/profile"}},
        {0, "", {"K1/1/curve", "K1/1/profile", "K1/2/profile", "K2/1/profile"}},
    };
    for (const Case& c : cases) {
        // Each case deletes rows, so the next one has to start from the full set again.
        shared_.Exec("DELETE FROM print_settings");
        SetUp();
        PrintSettingTable table(shared_.Path().c_str());
        EXPECT_TRUE(table.Delete("K1", c.bank, c.type));
        EXPECT_EQ(Remaining(), c.remaining) << c.bank << " " << c.type;
    }
}

TEST(PrintSettingTableFailureTest, MissingTableGivesFalse) {
    testdb::ManagementDatabase noTables(testdb::ManagementDatabase::Tables::None);
    PrintSettingTable table(noTables.Path().c_str());
    PrintSettingRecord record;
    std::vector<std::string> types = {"stale"};
    EXPECT_FALSE(table.Replace(Setting("K1", 1, "t", {}, "")));
    EXPECT_FALSE(table.GetDataTypes("K1", 1, &types));
    // GetDataTypes empties its output even when it fails.
    EXPECT_TRUE(types.empty());
    EXPECT_FALSE(table.Get("K1", 1, "t", &record));
    EXPECT_FALSE(table.Delete("K1", -1, ""));
}

}  // namespace

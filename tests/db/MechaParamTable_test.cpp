/*
 * Exercises MechaParamTable on a real SQLite file which a second connection creates, seeds and
 * inspects. Each test opens the table object on the path of its own scratch database, calls it,
 * and checks the result through the table's reads or through plain SQL on the other connection,
 * which sees only committed writes. The last test uses a database without tables to see what
 * failing calls return and do to their outputs.
 */
#include "db/MechaParamTable.h"

#include <gtest/gtest.h>

#include "tests/db/ManagementDatabase.h"

namespace {

using VerrinDB::MechaParamRecord;
using VerrinDB::MechaParamTable;

// Derives list_info from param, so a row that mixes the texts of two records is noticed.
MechaParamRecord Set(const std::string& id, int bank, const std::string& param, bool current) {
    MechaParamRecord r;
    r.printer_id = id;
    r.bank_no = bank;
    r.mecha_param = param;
    r.list_info = "list of " + param;
    r.current = current;
    return r;
}

class MechaParamTableTest : public ::testing::Test {
protected:
    testdb::ManagementDatabase shared_;
};

TEST_F(MechaParamTableTest, ReplaceAllWritesEveryRecordInOneGo) {
    MechaParamTable table(shared_.Path().c_str());
    ASSERT_TRUE(table.ReplaceAll(
        {Set("K1", 1, "a", true), Set("K1", 2, "b", false), Set("K2", 1, "c", false)}));
    // The stale entry shows that GetAll replaces the contents: appending K1's two rows to it would
    // give 3.
    std::vector<MechaParamRecord> all = {Set("stale", 0, "", false)};
    ASSERT_TRUE(table.GetAll("K1", &all));
    ASSERT_EQ(all.size(), 2u);
    for (const auto& r : all) {
        EXPECT_EQ(r.printer_id, "K1");
        EXPECT_EQ(r.current, r.bank_no == 1);
        EXPECT_EQ(r.list_info, "list of " + r.mecha_param);
    }
    // Read as raw SQL because the stored form matters as well: the flag has to be 1 or 0.
    EXPECT_EQ(*shared_.Query("SELECT current FROM mecha_param WHERE mecha_param = 'a'")[0][0], "1");
    EXPECT_EQ(*shared_.Query("SELECT current FROM mecha_param WHERE mecha_param = 'b'")[0][0], "0");
}

TEST_F(MechaParamTableTest, ReplaceAllIsAllOrNothing) {
    // Shares its key (K1, 1) with the first record below, so a half-done ReplaceAll would show as
    // "x" instead of "before".
    shared_.Exec("INSERT INTO mecha_param VALUES('K1', 1, 'before', '', 0)");
    MechaParamTable table(shared_.Path().c_str());
    // The third record breaks the management program's constraint on bank_no.
    EXPECT_FALSE(table.ReplaceAll({Set("K1", 1, "x", true), Set("K1", 2, "y", false),
                                   Set("K1", -1, "z", false), Set("K1", 3, "w", false)}));
    // An empty list is refused and must not clear the table.
    EXPECT_FALSE(table.ReplaceAll({}));
    const auto rows = shared_.Query("SELECT mecha_param FROM mecha_param");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][0], "before");
    // The object is still usable: no transaction was left open.
    EXPECT_TRUE(table.ReplaceAll({Set("K1", 1, "after", true)}));
    EXPECT_EQ(*shared_.Query("SELECT mecha_param FROM mecha_param")[0][0], "after");
}

TEST_F(MechaParamTableTest, GetReadsOneBankAndOnlyAStoredOneIsCurrent) {
    shared_.Exec(
        "INSERT INTO mecha_param VALUES('K1', 1, 'p1', 'l1', 1), ('K1', 2, 'p2', 'l2', 2),"
        " ('K1', 3, 'p3', NULL, NULL)");
    MechaParamTable table(shared_.Path().c_str());
    // Only a stored 1 counts as current. Bank 2 holds 2, which a mere nonzero test would accept,
    // and bank 3 holds NULL.
    const std::pair<int, bool> cases[] = {{1, true}, {2, false}, {3, false}};
    for (const auto& [bank, current] : cases) {
        MechaParamRecord r;
        ASSERT_TRUE(table.Get("K1", bank, &r)) << bank;
        EXPECT_EQ(r.printer_id, "K1");
        EXPECT_EQ(r.bank_no, bank);
        EXPECT_EQ(r.mecha_param, "p" + std::to_string(bank));
        EXPECT_EQ(r.current, current) << bank;
    }
    MechaParamRecord keep = Set("keep", 9, "keep", true);
    EXPECT_FALSE(table.Get("K1", 4, &keep));
    EXPECT_EQ(keep.printer_id, "keep");
    MechaParamRecord nulls;
    ASSERT_TRUE(table.Get("K1", 3, &nulls));
    EXPECT_EQ(nulls.list_info, "");
}

TEST_F(MechaParamTableTest, ReplaceAndDelete) {
    MechaParamTable table(shared_.Path().c_str());
    for (int bank : {1, 2, 3}) ASSERT_TRUE(table.Replace(Set("K1", bank, "p", false)));
    ASSERT_TRUE(table.Replace(Set("K2", 1, "p", false)));
    ASSERT_TRUE(table.Replace(Set("K1", 2, "changed", true)));
    // Five Replace calls but four distinct keys, since K1 bank 2 was written twice.
    EXPECT_EQ(shared_.Count("mecha_param"), 4);
    EXPECT_TRUE(table.Delete("K1", 2));
    EXPECT_EQ(shared_.Count("mecha_param"), 3);
    // Bank -1 means all banks of the printer: K1's banks 1 and 3 go, K2 stays.
    EXPECT_TRUE(table.Delete("K1", -1));
    const auto rows = shared_.Query("SELECT printer_id FROM mecha_param");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][0], "K2");
}

TEST(MechaParamTableFailureTest, MissingTableLeavesTheOutputs) {
    testdb::ManagementDatabase noTables(testdb::ManagementDatabase::Tables::None);
    MechaParamTable table(noTables.Path().c_str());
    std::vector<MechaParamRecord> all = {Set("stale", 0, "", false)};
    EXPECT_FALSE(table.GetAll("K1", &all));
    // A failed GetAll keeps the old entry, whereas a successful one drops it.
    EXPECT_EQ(all.size(), 1u);
    EXPECT_FALSE(table.ReplaceAll({Set("K1", 1, "x", true)}));
    EXPECT_FALSE(table.Replace(Set("K1", 1, "x", true)));
    EXPECT_FALSE(table.Delete("K1", 1));
}

}  // namespace

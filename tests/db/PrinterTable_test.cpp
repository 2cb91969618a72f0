/*
 * Checks PrinterTable's reads, writes, SQL texts and transactions on a database file shared with
 * another program. That program's side is played by a second connection, which seeds rows, sets
 * the alias column that PrinterTable's statements leave out, and reads back what was committed.
 * The tests pin down how Replace, Update and Insert differ in what they do to an existing row,
 * that empty byte vectors are stored as NULL, and what each call returns and leaves in its outputs
 * on failure.
 */
#include "db/PrinterTable.h"

#include <gtest/gtest.h>

#include "support/ScopedFinally.h"
#include "tests/db/ManagementDatabase.h"

namespace {

using testdb::Bytes;
using VerrinDB::PrinterRecord;
using VerrinDB::PrinterTable;

// A connection record as the management program stores it: 788 bytes, with
// NULs inside.
Bytes ConnectionRecord(std::uint8_t seed) {
    // Every seventh byte is set and the rest stay 0. The sum wraps at 256: with seed 1, byte 252
    // is 253 and byte 259 is 4.
    Bytes bytes(788, 0);
    for (std::size_t i = 0; i < bytes.size(); i += 7)
        bytes[i] = static_cast<std::uint8_t>(seed + i);
    return bytes;
}

PrinterRecord MakeRecord(const std::string& name, const std::string& id, int type,
                         const Bytes& option, const Bytes& media) {
    PrinterRecord r;
    r.name = name;
    r.printer_id = id;
    // The same for all records; the statement test below spells this text out in its expected SQL.
    r.model = "ZELKO VT-K4700 Series";
    r.interface_type = type;
    r.option = option;
    r.media_id = media;
    return r;
}

// EXPECT rather than ASSERT, so one run reports all the fields that differ.
void ExpectSame(const PrinterRecord& a, const PrinterRecord& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.printer_id, b.printer_id);
    EXPECT_EQ(a.model, b.model);
    EXPECT_EQ(a.interface_type, b.interface_type);
    EXPECT_EQ(a.option, b.option);
    EXPECT_EQ(a.media_id, b.media_id);
}

class PrinterTableTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each starts with empty tables in a file of its
    // own.
    testdb::ManagementDatabase shared_;
};

TEST_F(PrinterTableTest, GetReadsTheManagementProgramsRows) {
    // Between them the rows cover a blob with NULs, NULL blobs, a UTF-8 name, an empty printer_id
    // and a media_id with a zero in the middle.
    const PrinterRecord rows[] = {
        MakeRecord("Printer A", "X4PL000001", 0, ConnectionRecord(1), {0x0A, 0x01}),
        MakeRecord("Printer B", "X4PL000002", 1, {}, {}),  // NULL option and media_id
        MakeRecord("\xc3\xa9t\xc3\xa9", "", 2, {0x00}, {0xFF, 0x00, 0x7F}),
    };
    for (const auto& r : rows) {
        shared_.InsertPrinter(r.name, r.printer_id, r.model, r.interface_type, r.option,
                              r.media_id);
    }
    PrinterTable table(shared_.Path().c_str());
    for (const auto& r : rows) {
        PrinterRecord read;
        read.media_id = {0x55};  // replaced, not appended to
        ASSERT_TRUE(table.Get(r.name, read)) << r.name;
        ExpectSame(read, r);
    }
    // A NULL media_id is read as an empty vector, which has no first byte to show.
    PrinterRecord nullMedia;
    ASSERT_TRUE(table.Get("Printer B", &nullMedia));
    EXPECT_EQ(nullMedia.GetMediaIDText(), "");
}

TEST_F(PrinterTableTest, GetOfAnUnknownNameLeavesTheRecord) {
    shared_.InsertPrinter("Printer A", "X4PL000001", "m", 0, {}, {});
    PrinterTable table(shared_.Path().c_str());
    // Every field but the model gets a value the stored row does not have, so a partial write to
    // the record would show in the comparison.
    PrinterRecord record = MakeRecord("keep", "keep-id", 9, {1, 2}, {3});
    const PrinterRecord before = record;
    EXPECT_FALSE(table.Get("Printer a", &record));  // names match exactly
    EXPECT_FALSE(table.Get("", &record));
    ExpectSame(record, before);
}

TEST_F(PrinterTableTest, ReplaceInsertsAndReplacesWholeRows) {
    PrinterTable table(shared_.Path().c_str());
    const PrinterRecord first = MakeRecord("P", "ID1", 0, ConnectionRecord(3), {});
    ASSERT_TRUE(table.Replace(first));
    // Looks at the raw columns because a record read through Get cannot tell NULL from an empty
    // blob.
    auto rows =
        shared_.Query("SELECT name, printer_id, interface_type, option, media_id FROM printers");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][1], "ID1");
    // The second byte is already 0, so the full length shows that the blob was not cut at the
    // first NUL.
    EXPECT_EQ(rows[0][3]->size(), 788u);
    EXPECT_FALSE(rows[0][4]);  // an empty media_id is NULL

    // The same name, hence the same primary key: the old row has to give way completely, including
    // its 788-byte option.
    const PrinterRecord second = MakeRecord("P", "ID2", 1, {}, {0x42});
    ASSERT_TRUE(table.Replace(second));
    rows = shared_.Query("SELECT printer_id, option FROM printers");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][0], "ID2");
    EXPECT_FALSE(rows[0][1]);  // an empty option is NULL
    PrinterRecord back;
    ASSERT_TRUE(table.Get("P", &back));
    ExpectSame(back, second);
}

TEST_F(PrinterTableTest, UpdateKeepsTheRowAndTheManagementProgramsColumns) {
    shared_.InsertPrinter("Printer A", "OLD", "m", 0, ConnectionRecord(5), {0x0A, 0x01},
                          "front office");
    // This row shows that Update touches only the named printer. It also makes the rowid check
    // meaningful: A has rowid 1 and B has 2, so an A deleted and inserted again would get 3.
    shared_.InsertPrinter("Printer B", "B", "m", 0, {}, {}, "back office");
    const auto rowidBefore = shared_.Query("SELECT rowid FROM printers WHERE name = 'Printer A'");

    PrinterTable table(shared_.Path().c_str());
    PrinterRecord record;
    ASSERT_TRUE(table.Get("Printer A", &record));
    record.printer_id = "NEW";
    record.interface_type = 1;
    // Changes only the first byte, so {0x0A, 0x01} becomes {0x1F, 0x01}.
    record.SetMediaIDText("1f");
    ASSERT_TRUE(table.Update(record));

    const auto rows = shared_.Query(
        "SELECT rowid, printer_id, interface_type, media_id, alias "
        "FROM printers ORDER BY name");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], rowidBefore[0][0]);  // not deleted and re-inserted
    EXPECT_EQ(*rows[0][1], "NEW");
    EXPECT_EQ(*rows[0][2], "1");
    EXPECT_EQ(*rows[0][3], std::string("\x1F\x01", 2));
    EXPECT_EQ(*rows[0][4], "front office");
    EXPECT_EQ(*rows[1][1], "B");
    EXPECT_EQ(*rows[1][4], "back office");

    // REPLACE, by contrast, makes the row anew.
    ASSERT_TRUE(table.Replace(record));
    // The REPLACE statement does not name alias, so the new row gets that column's default, NULL,
    // and "front office" is lost. Changing a registered printer without losing it takes Update.
    EXPECT_FALSE(shared_.Query("SELECT alias FROM printers WHERE name = 'Printer A'")[0][0]);
}

TEST_F(PrinterTableTest, InsertAddsARowAndNeverOverwritesOne) {
    shared_.InsertPrinter("Printer A", "A", "m", 0, {}, {0x0A}, "front office");
    PrinterTable table(shared_.Path().c_str());
    const PrinterRecord added = MakeRecord("Printer B", "B", 1, ConnectionRecord(7), {});
    ASSERT_TRUE(table.Insert(added));
    PrinterRecord back;
    ASSERT_TRUE(table.Get("Printer B", &back));
    ExpectSame(back, added);
    const auto columns =
        shared_.Query("SELECT media_id, alias FROM printers WHERE name = 'Printer B'");
    EXPECT_FALSE(columns[0][0]);  // an empty media_id is NULL
    EXPECT_FALSE(columns[0][1]);  // the management program's column is left alone

    // The name is the primary key, so this insert is refused, and the existing row must keep every
    // column.
    EXPECT_FALSE(table.Insert(MakeRecord("Printer A", "X", 2, {}, {})));
    const auto rows = shared_.Query(
        "SELECT printer_id, media_id, alias FROM printers WHERE name = 'Printer A'");
    ASSERT_EQ(rows.size(), 1u);
    // Compares the optional itself, so a NULL fails the check instead of being dereferenced.
    EXPECT_EQ(rows[0][0], "A");
    EXPECT_EQ(rows[0][1], std::string("\x0A"));
    EXPECT_EQ(rows[0][2], "front office");
}

TEST_F(PrinterTableTest, UpdateOfAnUnknownNameCreatesNothing) {
    PrinterTable table(shared_.Path().c_str());
    // An UPDATE that matches no row is no error in SQL, yet Update reports it as false. Callers
    // can tell from this that the printer is not registered.
    EXPECT_FALSE(table.Update(MakeRecord("ghost", "G", 0, {}, {})));
    EXPECT_EQ(shared_.Count("printers"), 0);
}

TEST_F(PrinterTableTest, NamesDeleteAndDeleteAll) {
    PrinterTable table(shared_.Path().c_str());
    std::vector<std::string> names = {"stale"};
    // An empty table is a success, and the stale name is dropped.
    ASSERT_TRUE(table.GetNames(&names));
    EXPECT_TRUE(names.empty());

    // Inserted in alphabetical order, so the expected list is the same whether rows come back by
    // insertion or by name.
    for (const char* name : {"A", "B", "C"}) shared_.InsertPrinter(name, "", "", 0, {}, {});
    ASSERT_TRUE(table.GetNames(&names));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));

    EXPECT_TRUE(table.Delete("B"));
    EXPECT_TRUE(table.Delete("B"));  // no row: still a success
    ASSERT_TRUE(table.GetNames(&names));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(table.DeleteAll());
    EXPECT_EQ(shared_.Count("printers"), 0);
}

TEST_F(PrinterTableTest, StatementsAreTheManagementProgramsTexts) {
    // Has to come before the table object is made, so that its connection logs into this
    // database's directory.
    shared_.EnableAccessLog();
    PrinterTable table(shared_.Path().c_str());
    PrinterRecord record = MakeRecord("P", "I", 2, {0xAB}, {0x01});
    std::vector<std::string> names;
    // The order matters. Replace creates the row that Get and Update need, and Get fills record
    // with the same values, so the later texts stay predictable. Insert can succeed only because
    // the deletes have removed "P". Blobs appear as lower-case hex literals.
    const std::pair<std::function<bool()>, const char*> cases[] = {
        {[&] { return table.Replace(record); },
         "REPLACE INTO printers(name, printer_id, model, interface_type, option, media_id) "
         "VALUES('P', 'I', 'ZELKO VT-K4700 Series', 2, x'ab', x'01')"},
        {[&] { return table.Get("P", &record); },
         "SELECT name, printer_id, model, interface_type, option, media_id FROM printers WHERE "
         "name = 'P'"},
        {[&] { return table.GetNames(&names); }, "SELECT name from printers"},
        {[&] { return table.Update(record); },
         "UPDATE printers SET printer_id = 'I', model = 'ZELKO VT-K4700 Series', interface_type "
         "= 2, option = x'ab', media_id = x'01' WHERE name = 'P'"},
        {[&] { return table.Delete("P"); }, "DELETE FROM printers WHERE name = 'P'"},
        {[&] { return table.DeleteAll(); }, "DELETE FROM printers"},
        {[&] { return table.Insert(record); },
         "INSERT INTO printers(name, printer_id, model, interface_type, option, media_id) "
         "VALUES('P', 'I', 'ZELKO VT-K4700 Series', 2, x'ab', x'01')"},
    };
    for (const auto& [run, sql] : cases) {
        // Counted anew before each call, so lines logged earlier do not matter and each call must
        // add exactly one.
        const std::size_t before = shared_.AccessLogMessages().size();
        EXPECT_TRUE(run()) << sql;
        const auto messages = shared_.AccessLogMessages();
        ASSERT_EQ(messages.size(), before + 1) << sql;
        const std::string& line = messages.back();
        // Skips the five characters of " ms] " and compares all that follows, so a trailing
        // difference in the SQL fails too.
        EXPECT_EQ(line.substr(line.find(" ms] ") + 5), sql);
    }
}

TEST(PrinterTableFailureTest, MissingFileOrTableGivesFalseAndTouchesNothing) {
    testdb::ManagementDatabase noTables(testdb::ManagementDatabase::Tables::None);
    const std::string missingFile = noTables.Directory() + "/absent.db";
    // Both kinds of failure, no file and no table, have to look the same to the caller.
    for (const std::string& path : {missingFile, noTables.Path()}) {
        PrinterTable table(path.c_str());
        PrinterRecord record = MakeRecord("keep", "k", 3, {1}, {2});
        const PrinterRecord before = record;
        std::vector<std::string> names = {"stale"};
        EXPECT_FALSE(table.Get("keep", &record)) << path;
        ExpectSame(record, before);
        EXPECT_FALSE(table.GetNames(&names));
        // GetNames clears its list even on failure, while Get leaves the record as it was.
        EXPECT_TRUE(names.empty());
        EXPECT_FALSE(table.Replace(record));
        EXPECT_FALSE(table.Update(record));
        EXPECT_FALSE(table.Insert(record));
        EXPECT_FALSE(table.Delete("keep"));
        EXPECT_FALSE(table.DeleteAll());
    }
    // SQLite can create a file on opening it; none of the calls above may do so, since making the
    // database is left to the management program.
    EXPECT_FALSE(boost::filesystem::exists(missingFile));
}

TEST_F(PrinterTableTest, TransactionCommitsOrRollsBackThroughTheScopeGuard) {
    shared_.InsertPrinter("P", "OLD", "m", 0, {}, {0x0A});
    // The rollback pass comes first: it must leave "OLD", which could not be checked once the
    // other pass had committed "NEW".
    for (bool succeed : {false, true}) {
        PrinterTable table(shared_.Path().c_str());
        ASSERT_TRUE(table.BeginWrite());
        // Declared outside the block because the guard captures it by reference and reads it when
        // the block ends.
        bool replaced = false;
        {
            // Also runs when an ASSERT below returns early. The flag is still false then, so the
            // transaction is rolled back.
            zelko::scoped_finally end([&] {
                if (replaced) {
                    table.Commit();
                } else {
                    table.Rollback();
                }
            });
            PrinterRecord record;
            ASSERT_TRUE(table.Get("P", &record));
            record.printer_id = "NEW";
            ASSERT_TRUE(table.Update(record));
            // Set last, after Get and Update have both succeeded.
            replaced = succeed;
        }
        // Read on the other connection while the table object is still alive, so "NEW" can only
        // come from the guard's Commit, not from closing the connection.
        EXPECT_EQ(*shared_.Query("SELECT printer_id FROM printers")[0][0], succeed ? "NEW" : "OLD");
    }
}

}  // namespace

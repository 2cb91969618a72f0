/*
 * Checks what PrinterTable does with its database path, its connection, its statements and its
 * transactions. The fixture gives each test its own ManagementDatabase, whose file the tables open
 * by path. Opening waits until a call needs the database, so a table can be built on a path where
 * no file exists yet.
 */
#include "db/VerrinDBAccessor.h"

#include <gtest/gtest.h>

#include "db/PrinterTable.h"
#include "tests/db/ManagementDatabase.h"

namespace {

using VerrinDB::PrinterTable;

class VerrinDBAccessorTest : public ::testing::Test {
protected:
    // The path belongs to the process and outlives the fixture, so one set by a test would
    // otherwise reach the next.
    void TearDown() override { SetDBPath(""); }
    testdb::ManagementDatabase shared_;
};

TEST_F(VerrinDBAccessorTest, NullPathCopiesTheProcessPathOfThatMoment) {
    SetDBPath(shared_.Path());
    EXPECT_EQ(GetDBPath(), shared_.Path());
    PrinterTable table;
    SetDBPath(shared_.Directory() + "/elsewhere.db");
    EXPECT_EQ(table.Path(), shared_.Path());
    // Reading the names shows that the copied path is also the one opened.
    std::vector<std::string> names;
    EXPECT_TRUE(table.GetNames(&names));
    EXPECT_EQ(PrinterTable().Path(), shared_.Directory() + "/elsewhere.db");
    EXPECT_EQ(PrinterTable("given.db").Path(), "given.db");
}

TEST_F(VerrinDBAccessorTest, AFailedOpenIsTriedAgain) {
    const std::string later = shared_.Directory() + "/later.db";
    PrinterTable table(later.c_str());
    // A marker that is never dereferenced: it tells a pointer left alone from one set to null.
    db::SQLStatement* st = reinterpret_cast<db::SQLStatement*>(1);
    EXPECT_FALSE(table.Prepare("SELECT 1", &st));
    EXPECT_EQ(st, reinterpret_cast<db::SQLStatement*>(1));  // untouched
    EXPECT_FALSE(table.Begin());
    EXPECT_FALSE(table.BeginWrite());
    // The same table object must now succeed, so the earlier failure may not be remembered.
    boost::filesystem::copy_file(shared_.Path(), later);
    ASSERT_TRUE(table.Prepare("SELECT 1", &st));
    ASSERT_NE(st, nullptr);
    table.Release(&st);
    EXPECT_EQ(st, nullptr);
}

TEST_F(VerrinDBAccessorTest, PrepareOfABadTextGivesNull) {
    PrinterTable table(shared_.Path().c_str());
    db::SQLStatement* st = reinterpret_cast<db::SQLStatement*>(1);
    // Here the database opens and only the text is bad, so the pointer is set to null, unlike
    // after a failed open.
    EXPECT_FALSE(table.Prepare("SELEKT", &st));
    EXPECT_EQ(st, nullptr);
    table.Release(&st);  // a null statement: nothing
}

TEST_F(VerrinDBAccessorTest, DestroyingAnOpenTransactionRollsItBack) {
    shared_.InsertPrinter("P", "OLD", "m", 0, {}, {});
    {
        PrinterTable table(shared_.Path().c_str());
        ASSERT_TRUE(table.BeginWrite());
        // The refused calls must leave the running transaction intact, since DeleteAll still has
        // to be undone with it.
        EXPECT_FALSE(table.Begin());  // no nesting
        EXPECT_FALSE(table.BeginWrite());
        ASSERT_TRUE(table.DeleteAll());
    }
    EXPECT_EQ(shared_.Count("printers"), 1);
}

TEST_F(VerrinDBAccessorTest, CommitAndRollbackOutsideATransactionDoNothing) {
    shared_.EnableAccessLog();
    const std::string missing = shared_.Directory() + "/absent.db";
    PrinterTable table(missing.c_str());
    EXPECT_FALSE(table.Commit());
    table.Rollback();
    db::SQLStatement* st = nullptr;
    table.Release(&st);
    // Nothing tried to open the file, so nothing failed.
    EXPECT_TRUE(shared_.AccessLogMessages().empty());

    PrinterTable open(shared_.Path().c_str());
    ASSERT_TRUE(open.Begin());
    EXPECT_TRUE(open.Commit());
    // The first Commit ended the transaction, so a second has nothing to commit.
    EXPECT_FALSE(open.Commit());
    ASSERT_TRUE(open.BeginWrite());
    EXPECT_TRUE(open.Commit());
    EXPECT_FALSE(open.Commit());
}

}  // namespace

// A concurrent writer (the management program) holding the database: the
// agent's write waits for it instead of being lost, and a writer that holds
// on for longer than the busy timeout makes the agent's write fail visibly.
#include <gtest/gtest.h>

#include "db/PrinterTable.h"
#include "db/ResultCode.h"
#include "db/SQLiteAccessor.h"
#include "tests/db/ManagementDatabase.h"

namespace {

using VerrinDB::PrinterRecord;
using VerrinDB::PrinterTable;

class DatabaseBusyConcurrencyTest : public ::testing::Test {
protected:
    void SetUp() override { shared_.InsertPrinter("P", "OLD", "m", 0, {}, {0x0A}, "kept"); }
    void TearDown() override {
        db::testing_only::SetBusyTimeoutForTesting(db::kDefaultBusyTimeoutMs);
    }

    // The agent's periodic rewrite of its row, as the update does it.
    bool RewriteRow(PrinterTable& table, const std::string& serial) {
        if (!table.Begin()) return false;
        PrinterRecord record;
        bool written = table.Get("P", &record);
        if (written) {
            record.printer_id = serial;
            written = table.Update(record);
        }
        if (!written) {
            table.Rollback();
            return false;
        }
        return table.Commit();
    }

    std::string StoredSerial() {
        return *shared_.Query("SELECT printer_id FROM printers WHERE name = 'P'")[0][0];
    }

    testdb::ManagementDatabase shared_;
};

TEST_F(DatabaseBusyConcurrencyTest, WriteWaitsForAWriterThatLetsGo) {
    // A reserved lock still lets readers in: a transaction that began by
    // reading could not take the write lock later without risking a
    // deadlock, so the agent's write lock must be taken at the start.
    for (auto lock : {testdb::LockHolder::Lock::Exclusive, testdb::LockHolder::Lock::Reserved}) {
        shared_.Exec(
            "UPDATE printers SET printer_id = 'OLD', alias = 'kept'; DELETE FROM accounting");
        testdb::LockHolder holder(shared_.Path(), lock);
        holder.Hold();
        holder.ReleaseAfter(200);
        PrinterTable table(shared_.Path().c_str());
        EXPECT_TRUE(RewriteRow(table, "NEW"));
        holder.Join();
        EXPECT_EQ(StoredSerial(), "NEW");
        // The holder's own writes are kept too.
        EXPECT_EQ(shared_.Count("accounting"), 1);
        EXPECT_EQ(*shared_.Query("SELECT alias FROM printers")[0][0], "holder");
    }
}

TEST_F(DatabaseBusyConcurrencyTest, AWriterThatOutlastsTheTimeoutGivesBusy) {
    db::testing_only::SetBusyTimeoutForTesting(100);
    shared_.EnableAccessLog();
    testdb::LockHolder holder(shared_.Path());
    holder.Hold();
    {
        db::SQLiteAccessor connection;
        ASSERT_EQ(connection.Open(shared_.Path().c_str()), db::ResultCode::OK);
        EXPECT_EQ(connection.Begin(), db::ResultCode::Other);  // SQLite's busy
    }
    {
        PrinterTable table(shared_.Path().c_str());
        EXPECT_FALSE(table.Begin());
        std::vector<std::string> names;
        EXPECT_FALSE(table.GetNames(&names));  // not even a read gets through
        EXPECT_FALSE(table.Replace(PrinterRecord()));
    }
    const auto messages = shared_.AccessLogMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "database is locked");
    holder.Release();
    holder.Join();

    PrinterTable again(shared_.Path().c_str());
    EXPECT_TRUE(RewriteRow(again, "NEW"));
    EXPECT_EQ(StoredSerial(), "NEW");
}

TEST_F(DatabaseBusyConcurrencyTest, ACommitBlockedByAReaderIsReportedAndEnded) {
    db::testing_only::SetBusyTimeoutForTesting(100);
    PrinterTable table(shared_.Path().c_str());
    ASSERT_TRUE(table.Begin());
    PrinterRecord record;
    ASSERT_TRUE(table.Get("P", &record));
    record.printer_id = "NEW";
    ASSERT_TRUE(table.Update(record));
    // A reader in the middle of a read transaction keeps the commit out.
    shared_.Exec("BEGIN; SELECT * FROM printers;");
    EXPECT_FALSE(table.Commit());
    shared_.Exec("COMMIT");
    EXPECT_EQ(StoredSerial(), "OLD");
    // The failed commit left no transaction behind: the object works on.
    EXPECT_TRUE(RewriteRow(table, "NEWER"));
    EXPECT_EQ(StoredSerial(), "NEWER");
}

}  // namespace

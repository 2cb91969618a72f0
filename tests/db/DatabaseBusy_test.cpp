// A concurrent writer (the management program) holding the database: the
// agent's write waits for it instead of being lost, and a writer that holds
// on for longer than the busy timeout makes the agent's write fail visibly.
// The agent's reads go on meanwhile: an uncommitted write transaction keeps
// no reader out.
#include <gtest/gtest.h>

#include <chrono>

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
        if (!table.BeginWrite()) return false;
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
        EXPECT_EQ(connection.BeginWrite(), db::ResultCode::Other);  // SQLite's busy
    }
    {
        PrinterTable table(shared_.Path().c_str());
        EXPECT_FALSE(table.BeginWrite());
        // A read transaction begins without a lock, but an exclusive lock
        // (a writer committing) keeps even a read out.
        EXPECT_TRUE(table.Begin());
        std::vector<std::string> names;
        EXPECT_FALSE(table.GetNames(&names));
        table.Rollback();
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

TEST_F(DatabaseBusyConcurrencyTest, AReadIsServedWhileAWriterHoldsItsUncommittedUpdate) {
    // The management program's transaction as it stays open: an UPDATE done,
    // the COMMIT not yet (the reserved lock). A read that had to wait for it
    // would fail within the short busy time.
    db::testing_only::SetBusyTimeoutForTesting(100);
    testdb::LockHolder holder(shared_.Path(), testdb::LockHolder::Lock::Reserved);
    holder.Hold();
    {
        // The printer library's read: a transaction it never commits.
        PrinterTable table(shared_.Path().c_str());
        ASSERT_TRUE(table.Begin());
        std::vector<std::string> names;
        ASSERT_TRUE(table.GetNames(&names));
        EXPECT_EQ(names, std::vector<std::string>{"P"});
        PrinterRecord record;
        ASSERT_TRUE(table.Get("P", &record));
        EXPECT_EQ(record.printer_id, "OLD");
        EXPECT_EQ(record.media_id, (std::vector<std::uint8_t>{0x0A}));
        // The periodic update's first read, outside a transaction.
        PrinterTable outside(shared_.Path().c_str());
        EXPECT_TRUE(outside.Get("P", &record));
    }
    // The reader is gone before the holder commits: a reader still in its
    // transaction would keep the holder's COMMIT out.
    holder.Release();
    holder.Join();
    EXPECT_EQ(*shared_.Query("SELECT alias FROM printers")[0][0], "holder");
}

TEST_F(DatabaseBusyConcurrencyTest, AWriterDuringAnUncommittedUpdateWaitsAndFails) {
    constexpr int kBusyMs = 200;
    db::testing_only::SetBusyTimeoutForTesting(kBusyMs);
    shared_.EnableAccessLog();
    testdb::LockHolder holder(shared_.Path(), testdb::LockHolder::Lock::Reserved);
    holder.Hold();
    {
        PrinterTable table(shared_.Path().c_str());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(RewriteRow(table, "NEW"));
        // It waited its busy time before it gave up (a lower bound only).
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kBusyMs));
        // A write of its own (autocommit) waits and fails the same way.
        PrinterRecord record;
        record.name = "Q";
        EXPECT_FALSE(table.Replace(record));
    }
    const auto messages = shared_.AccessLogMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "database is locked");
    holder.Release();
    holder.Join();
    EXPECT_EQ(StoredSerial(), "OLD");
    EXPECT_EQ(shared_.Count("printers"), 1);
    EXPECT_EQ(*shared_.Query("SELECT alias FROM printers")[0][0], "holder");
}

TEST_F(DatabaseBusyConcurrencyTest, ACommitBlockedByAReaderIsReportedAndEnded) {
    db::testing_only::SetBusyTimeoutForTesting(100);
    PrinterTable table(shared_.Path().c_str());
    ASSERT_TRUE(table.BeginWrite());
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

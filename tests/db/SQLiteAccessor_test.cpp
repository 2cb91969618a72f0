/*
 * Checks a database connection against real SQLite files: how SQLite's codes become the program's
 * own, how opening, transactions and closing end, and what reaches the access log. A test that
 * needs a file makes a ManagementDatabase and opens its path, either through OpenDatabase, held by
 * the Connection pointer, or with an SQLiteAccessor on the stack. Rows written through one
 * connection are counted through the ManagementDatabase afterwards, so a commit is judged by what
 * the file holds and not by the return code alone.
 */
#include "db/SQLiteAccessor.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <boost/filesystem.hpp>
#include <memory>

#include "db/ResultCode.h"
#include "db/SQLStatement.h"
#include "tests/db/ManagementDatabase.h"

namespace {

namespace fs = boost::filesystem;
using db::ResultCode::CantOpen;
using db::ResultCode::Done;
using db::ResultCode::Error;
using db::ResultCode::OK;
using db::ResultCode::Other;
using db::ResultCode::Row;

// Gives the connection back through CloseDatabase, the counterpart of OpenDatabase, where a bare
// unique_ptr would use delete.
struct Closer {
    void operator()(db::DBAccessor* db) const { db::CloseDatabase(db); }
};
using Connection = std::unique_ptr<db::DBAccessor, Closer>;

TEST(ResultCodeTest, MapsPrimarySQLiteCodes) {
    // SQLITE_NOTADB shares CantOpen with SQLITE_CANTOPEN, so the mapped code alone does not tell a
    // missing file from one that is no database.
    const std::pair<int, int> cases[] = {
        {SQLITE_OK, OK},
        {SQLITE_ROW, Row},
        {SQLITE_DONE, Done},
        {SQLITE_ERROR, Error},
        {SQLITE_CANTOPEN, CantOpen},
        {SQLITE_NOTADB, CantOpen},
        {SQLITE_CONSTRAINT, 0x8004},
        {SQLITE_PERM, 0x8005},
        {SQLITE_AUTH, 0x8006},
        {SQLITE_NOMEM, 0x8008},
        {SQLITE_BUSY, Other},
        {SQLITE_LOCKED, Other},
        {SQLITE_READONLY, Other},
        {SQLITE_IOERR, Other},
        {SQLITE_RANGE, Other},
        {SQLITE_IOERR_READ, Other},  // extended codes are not primary codes
        {-1, Other},
        {27, Other},
    };
    for (const auto& [sqlite, code] : cases) {
        EXPECT_EQ(db::MapSQLiteCode(sqlite), code) << sqlite;
        // IsFailure is given the mapped code but judged by the SQLite code. SQLITE_BUSY, for
        // example, becomes Other and must still count as a failure.
        EXPECT_EQ(db::IsFailure(code),
                  sqlite != SQLITE_OK && sqlite != SQLITE_ROW && sqlite != SQLITE_DONE)
            << sqlite;
    }
}

TEST(SQLiteAccessorTest, CheckResultLogsEveryFailureAndNothingElse) {
    testdb::ManagementDatabase shared;
    shared.EnableAccessLog();
    Connection db(db::OpenDatabase(shared.Path().c_str()));
    ASSERT_TRUE(db);
    EXPECT_EQ(db->CheckResult(SQLITE_OK), OK);
    EXPECT_EQ(db->CheckResult(SQLITE_ROW), Row);
    EXPECT_EQ(db->CheckResult(SQLITE_DONE), Done);
    EXPECT_TRUE(shared.AccessLogMessages().empty());
    EXPECT_EQ(db->CheckResult(SQLITE_BUSY), Other);
    EXPECT_EQ(db->CheckResult(-1), Other);
    // Both failures map to Other, yet each leaves a message of its own; -1 is logged although
    // SQLite has no such code.
    EXPECT_EQ(shared.AccessLogMessages().size(), 2u);
}

TEST(SQLiteAccessorTest, MissingFileIsNeverCreated) {
    testdb::ManagementDatabase shared;
    shared.EnableAccessLog();
    const std::string missing = shared.Directory() + "/absent.db";
    // A plain sqlite3_open creates a missing file, so the null result is checked together with the
    // absence of the file.
    EXPECT_EQ(db::OpenDatabase(missing.c_str()), nullptr);
    EXPECT_FALSE(fs::exists(missing));

    db::SQLiteAccessor direct;
    EXPECT_EQ(direct.Open(missing.c_str()), CantOpen);
    // SQLite can hand out a handle even when opening fails; the accessor must not count it as an
    // open connection.
    EXPECT_FALSE(direct.IsOpen());
    EXPECT_FALSE(fs::exists(missing));
    const std::string missing16 = shared.Directory() + "/absent16.db";
    // Copying char by char gives valid UTF-16 only while the path is ASCII.
    const std::u16string wide(missing16.begin(), missing16.end());
    // sqlite3_open16 takes no flags and creates what is missing, so the UTF-16 way in needs this
    // check as much as the other one.
    EXPECT_EQ(direct.Open16(wide.c_str()), CantOpen);
    EXPECT_FALSE(fs::exists(missing16));

    const auto messages = shared.AccessLogMessages();
    // One message for each failed open: OpenDatabase, Open and Open16. The assertion also guards
    // the access to messages[0].
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "unable to open database file");
}

TEST(SQLiteAccessorTest, AFileThatIsNoDatabaseCannotBeOpened) {
    testdb::ManagementDatabase shared;
    const std::string other = shared.Directory() + "/text.db";
    { std::ofstream(other) << "this is not a database file, just some text of sufficient size\n"; }
    db::SQLiteAccessor direct;
    ASSERT_EQ(direct.Open(other.c_str()), OK);  // SQLite reads the header lazily
    db::SQLStatement* st = nullptr;
    // Compiling a query on sqlite_master makes SQLite read the schema and with it the header, so
    // SQLITE_NOTADB comes up here and not in Open.
    EXPECT_EQ(direct.Prepare("SELECT 1 FROM sqlite_master", &st), CantOpen);
    EXPECT_EQ(st, nullptr);
}

TEST(SQLiteAccessorTest, PathIsReadWithUriRules) {
    testdb::ManagementDatabase shared;
    // "%41" is "A"; "?mode=ro" is a parameter, not part of the name.
    fs::rename(shared.Path(), shared.Directory() + "/A.db");
    const std::string encoded = shared.Directory() + "/%41.db?mode=ro";
    Connection db(db::OpenDatabase(encoded.c_str()));
    ASSERT_TRUE(db);
    db::SQLStatement* st = nullptr;
    // Compiling an INSERT writes nothing, so it succeeds on a read-only connection; the refusal
    // comes when it runs.
    ASSERT_EQ(db->Prepare("INSERT INTO accounting VALUES('p', 'd', NULL)", &st), OK);
    EXPECT_EQ(st->Execute(), Other);  // read-only
    db->Finalize(&st);
}

TEST(SQLiteAccessorTest, Open16OpensAnExistingFile) {
    testdb::ManagementDatabase shared;
    const std::string path = shared.Path();
    const std::u16string wide(path.begin(), path.end());
    db::SQLiteAccessor direct;
    ASSERT_EQ(direct.Open16(wide.c_str()), OK);
    EXPECT_TRUE(direct.IsOpen());
    EXPECT_EQ(direct.Close(), OK);
    EXPECT_FALSE(direct.IsOpen());
    // Closing again with nothing open is no error.
    EXPECT_EQ(direct.Close(), OK);
}

TEST(SQLiteAccessorTest, TransactionsCommitAndRollBack) {
    testdb::ManagementDatabase shared;
    Connection db(db::OpenDatabase(shared.Path().c_str()));
    ASSERT_TRUE(db);
    // The rollback goes first: had its row survived, the count after the commit would be 2 and not
    // 1.
    for (bool commit : {false, true}) {
        ASSERT_EQ(db->BeginWrite(), OK);
        // The refused calls leave the outer transaction open; the INSERT and End below still work
        // in it.
        EXPECT_EQ(db->Begin(), Error);  // transactions do not nest
        EXPECT_EQ(db->BeginWrite(), Error);
        db::SQLStatement* st = nullptr;
        ASSERT_EQ(db->Prepare("INSERT INTO accounting VALUES('p', 'd', NULL)", &st), OK);
        EXPECT_EQ(st->Execute(), Done);
        EXPECT_EQ(db->Changes(), 1);
        EXPECT_EQ(db->Finalize(&st), OK);
        EXPECT_EQ(st, nullptr);
        EXPECT_EQ(db->End(commit), OK);
        EXPECT_EQ(shared.Count("accounting"), commit ? 1 : 0);
    }
    EXPECT_EQ(db->Commit(), Error);  // none open
}

// Begin is deferred: it takes no lock, and its reads take only the shared
// lock, beside which another connection still takes the write lock. A
// BeginWrite takes the write lock at once and keeps the next writer out.
TEST(SQLiteAccessorTest, BeginReadsBesideAWriterAndBeginWriteExcludesOne) {
    const testdb::ScopedBusyTimeout busy(50);
    testdb::ManagementDatabase shared;
    Connection reader(db::OpenDatabase(shared.Path().c_str()));
    Connection writer(db::OpenDatabase(shared.Path().c_str()));
    Connection second(db::OpenDatabase(shared.Path().c_str()));
    ASSERT_TRUE(reader && writer && second);

    ASSERT_EQ(writer->BeginWrite(), OK);
    db::SQLStatement* st = nullptr;
    ASSERT_EQ(writer->Prepare("INSERT INTO accounting VALUES('p', 'd', NULL)", &st), OK);
    EXPECT_EQ(st->Execute(), Done);
    writer->Finalize(&st);

    ASSERT_EQ(reader->Begin(), OK);
    ASSERT_EQ(reader->Prepare("SELECT COUNT(*) FROM accounting", &st), OK);
    EXPECT_EQ(st->ExecuteQuery(), Row);
    EXPECT_EQ(st->GetInt(1), 0);  // the writer's row is not committed
    reader->Finalize(&st);

    EXPECT_EQ(second->BeginWrite(), Other);  // busy: one writer at a time
    // The reader has to end its transaction before the writer commits: its shared lock would keep
    // the writer from the exclusive lock, and Commit would come back busy.
    EXPECT_EQ(reader->Rollback(), OK);
    EXPECT_EQ(writer->Commit(), OK);
    EXPECT_EQ(shared.Count("accounting"), 1);
}

TEST(SQLiteAccessorTest, CloseWithAnOpenStatementReleasesTheLock) {
    testdb::ManagementDatabase shared;
    db::SQLStatement* st = nullptr;
    {
        db::SQLiteAccessor direct;
        ASSERT_EQ(direct.Open(shared.Path().c_str()), OK);
        ASSERT_EQ(direct.Begin(), OK);
        ASSERT_EQ(direct.Prepare("SELECT name FROM printers", &st), OK);
        // Close succeeds with a statement still open, and the accessor counts as closed from here
        // on, although the statement lives until the delete below.
        EXPECT_EQ(direct.Close(), OK);
        EXPECT_FALSE(direct.IsOpen());
        // The statement is finalized when deleted; only then does the
        // connection go, rolling its transaction back.
        delete st;
    }
    // BEGIN IMMEDIATE asks for the write lock at once; the count of 1 shows that nothing from the
    // closed connection stood in its way.
    shared.Exec("BEGIN IMMEDIATE; INSERT INTO accounting VALUES('p', 'd', NULL); COMMIT");
    EXPECT_EQ(shared.Count("accounting"), 1);
}

TEST(SQLiteAccessorTest, OperationsWithoutAConnectionFailCleanly) {
    db::SQLiteAccessor closed;
    EXPECT_EQ(closed.Begin(), Other);
    EXPECT_EQ(closed.BeginWrite(), Other);
    EXPECT_EQ(closed.Rollback(), Other);
    // A junk value that is never dereferenced: it shows that a failing Prepare sets the pointer to
    // null, so that the Finalize below gets null.
    db::SQLStatement* st = reinterpret_cast<db::SQLStatement*>(1);
    EXPECT_EQ(closed.Prepare("SELECT 1", &st), Other);
    EXPECT_EQ(st, nullptr);
    EXPECT_EQ(closed.Finalize(&st), OK);
    EXPECT_EQ(closed.Changes(), 0);
    db::CloseDatabase(nullptr);
}

}  // namespace

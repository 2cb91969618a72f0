/*
 * Runs prepared statements on a fresh table t(a, b, c) and checks what they bind, read back,
 * return and log. The fixture has one statement slot, st_: its Prepare finalizes the previous
 * statement before compiling the next, so a pointer from an earlier call is dead after a new one.
 * Rows are often planted and inspected through shared_, beside the connection under test, so a
 * query still standing on a row must be reset before shared_ changes the table. Parameter and
 * column positions start at 1.
 */
#include "db/SQLiteStatement.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <regex>

#include "db/ResultCode.h"
#include "db/SQLiteAccessor.h"
#include "tests/db/ManagementDatabase.h"
#include "tests/db/ScopedTimeZone.h"

namespace {

using db::ResultCode::Done;
using db::ResultCode::NoMemory;
using db::ResultCode::NoStatement;
using db::ResultCode::OK;
using db::ResultCode::Other;
using db::ResultCode::Row;

// One connection to a fresh shared database, with its access log on.
class SQLiteStatementTest : public ::testing::Test {
protected:
    // A failed Open ends SetUp there, and GoogleTest then skips the test body. What runs through
    // shared_ leaves no message in the access log, which the tests with exact message counts rely
    // on.
    void SetUp() override {
        shared_.EnableAccessLog();
        ASSERT_EQ(db_.Open(shared_.Path().c_str()), OK);
        shared_.Exec("CREATE TABLE t(a, b, c)");
    }
    // Finalizes the last statement while its connection is still open; db_ is destroyed only after
    // this.
    void TearDown() override { db_.Finalize(&st_); }

    // Compiles sql into the fixture's slot. On an error the test is marked as failed but goes on,
    // and the result is null.
    db::SQLStatement* Prepare(const char* sql) {
        db_.Finalize(&st_);
        EXPECT_EQ(db_.Prepare(sql, &st_), OK) << sql;
        return st_;
    }

    // Declared before db_ and so destroyed after it: the connection closes before its database
    // goes.
    testdb::ManagementDatabase shared_;
    db::SQLiteAccessor db_;
    db::SQLStatement* st_ = nullptr;
};

TEST_F(SQLiteStatementTest, ValuesRoundTripByIndexAndByName) {
    // The leading zero byte would end the value at once if it were handled as a C string; all 3
    // bytes must come back.
    const std::uint8_t blob[] = {0x00, 0xFF, 0x10};
    // The three kinds of parameter take positions 1, 2 and 3. A parameter is bound by its name
    // with the prefix ("@b"), while the column is read by its bare name ("b").
    db::SQLStatement* ins = Prepare("INSERT INTO t VALUES(?, @b, :c)");
    ASSERT_NE(ins, nullptr);
    struct Case {
        std::function<void(db::SQLStatement*)> bind;
        std::function<void(db::SQLStatement*)> check;
    };
    const Case cases[] = {
        {[](db::SQLStatement* s) {
             EXPECT_EQ(s->BindInt(1, -7), OK);
             // 2 to the power of 40 is 1099511627776, more than 32 bits hold, so a value cut to
             // int on the way would show.
             EXPECT_EQ(s->BindInt64("@b", INT64_C(1) << 40), OK);
             EXPECT_EQ(s->BindDouble(":c", 2.5), OK);
         },
         [](db::SQLStatement* s) {
             EXPECT_EQ(s->GetInt(1), -7);
             EXPECT_EQ(s->GetInt64("b"), INT64_C(1) << 40);
             EXPECT_EQ(s->GetDouble(3), 2.5);
         }},
        {[](db::SQLStatement* s) {
             // Eight characters go in, with a NUL as the fourth; GetString gives the three before
             // it.
             EXPECT_EQ(s->BindText(1, std::string("cut\0here", 8)), OK);
             EXPECT_EQ(s->BindText16("@b", L"\u00e9t\u00e9 \U0001F5A8"), OK);
             EXPECT_EQ(s->BindNull(":c"), OK);
         },
         [](db::SQLStatement* s) {
             EXPECT_EQ(s->GetString(1), "cut");
             // Text bound as wide characters reads as UTF-8 here: each e-acute takes two bytes, C3
             // A9, and U+1F5A8 takes four.
             EXPECT_EQ(s->GetString("b"), "\xc3\xa9t\xc3\xa9 \xf0\x9f\x96\xa8");
             EXPECT_EQ(s->GetWString(2), L"\u00e9t\u00e9 \U0001F5A8");
             EXPECT_TRUE(s->IsNull("c"));
             EXPECT_FALSE(s->IsNull(1));
         }},
        {[&blob](db::SQLStatement* s) {
             EXPECT_EQ(s->BindBlob(1, blob, sizeof blob), OK);
             // A null pointer binds NULL whatever the size: despite the 5, it reads back as 0
             // bytes, a null data pointer and IsNull.
             EXPECT_EQ(s->BindBlob("@b", nullptr, 5), OK);
             EXPECT_EQ(s->BindBlob(":c", blob, 0), OK);
         },
         [&blob](db::SQLStatement* s) {
             const void* data = nullptr;
             ASSERT_EQ(s->GetBlob(1, &data), 3);
             EXPECT_EQ(std::memcmp(data, blob, 3), 0);
             EXPECT_EQ(s->GetBlob("b", &data), 0);
             EXPECT_EQ(data, nullptr);
             EXPECT_TRUE(s->IsNull(2));
         }},
    };
    // A second connection reads the rows, so they come from the file. It also leaves ins alive,
    // which the fixture's Prepare would finalize.
    db::SQLiteAccessor reader;
    ASSERT_EQ(reader.Open(shared_.Path().c_str()), OK);
    for (const Case& c : cases) {
        shared_.Exec("DELETE FROM t");
        // SQLite refuses to bind to a statement that has run and was not reset. Reset alone keeps
        // the old values, so ClearBindings follows to stop one case from leaking into the next.
        ins->Reset();
        ins->ClearBindings();
        c.bind(ins);
        ASSERT_EQ(ins->Execute(), Done);
        db::SQLStatement* sel = nullptr;
        ASSERT_EQ(reader.Prepare("SELECT a, b, c FROM t", &sel), OK);
        ASSERT_EQ(sel->ExecuteQuery(), Row);
        c.check(sel);
        EXPECT_EQ(sel->Next(), Done);
        reader.Finalize(&sel);
    }
}

TEST_F(SQLiteStatementTest, NullAndAbsentColumnsReadAsEmptyValues) {
    shared_.Exec("INSERT INTO t VALUES(NULL, NULL, NULL)");
    db::SQLStatement* s = Prepare("SELECT a, b, c FROM t");
    ASSERT_EQ(s->ExecuteQuery(), Row);
    // A NULL column and positions 0, 4 and a name the query does not have.
    for (int index : {1, 0, 4, -1, 1000}) {
        EXPECT_EQ(s->GetString(index), "") << index;
        EXPECT_EQ(s->GetWString(index), L"") << index;
        EXPECT_EQ(s->GetInt(index), 0) << index;
        EXPECT_EQ(s->GetInt64(index), 0) << index;
        EXPECT_EQ(s->GetDouble(index), 0.0) << index;
        EXPECT_EQ(s->GetTimestamp(index).GetTime(), 0) << index;
        // An absent column counts as NULL too, so IsNull does not tell the two apart.
        EXPECT_TRUE(s->IsNull(index)) << index;
        // Starts as a non-null address, so the null below must have been written by GetBlob.
        const void* data = &data;
        EXPECT_EQ(s->GetBlob(index, &data), 0) << index;
        EXPECT_EQ(data, nullptr) << index;
    }
    // An unknown name gets the position after the last column, 3 + 1 = 4. That is out of range, so
    // the getters by name return empty values.
    EXPECT_EQ(s->ColumnIndex("nope"), 4);
    EXPECT_EQ(s->GetString("nope"), "");
    EXPECT_EQ(s->GetInt("nope"), 0);
    // After the last row there is no current row at all.
    EXPECT_EQ(s->Next(), Done);
    EXPECT_EQ(s->GetString(1), "");
}

TEST_F(SQLiteStatementTest, EmptyQueryKeepsItsColumnNames) {
    db::SQLStatement* s = Prepare("SELECT a, b AS second, c FROM t");
    EXPECT_EQ(s->ExecuteQuery(), Done);
    EXPECT_EQ(s->ColumnCount(), 3);
    EXPECT_EQ(s->ColumnIndex("a"), 1);
    // The alias is the column's name; the names are there although the query gave no row.
    EXPECT_EQ(s->ColumnIndex("second"), 2);
    EXPECT_EQ(s->ColumnIndex("C"), 4);  // names are case-sensitive
}

TEST_F(SQLiteStatementTest, RowCountLeavesTheFirstRowReadable) {
    shared_.Exec("INSERT INTO t VALUES(1, 'x', NULL), (2, 'y', NULL), (3, 'z', NULL)");
    db::SQLStatement* s = Prepare("SELECT a, b FROM t ORDER BY a");
    std::uint64_t count = 99;
    // Returns Row or Done as ExecuteQuery does, and row 1 is the current one although all three
    // were counted.
    EXPECT_EQ(s->RowCount(&count), Row);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(s->GetInt(1), 1);
    EXPECT_EQ(s->GetString("b"), "x");
    EXPECT_EQ(s->RowCount(nullptr), NoMemory);

    // This Prepare finalizes s, which must not be used from here on. The count then goes from 3 to
    // 0, so an empty result is written too.
    db::SQLStatement* none = Prepare("SELECT a FROM t WHERE a > 5");
    EXPECT_EQ(none->RowCount(&count), Done);
    EXPECT_EQ(count, 0u);
}

TEST_F(SQLiteStatementTest, TimestampsAreStoredAsLocalTextWithMilliseconds) {
    struct Case {
        const char* zone;
        int month;
        const char* text;
    };
    // In the summer-time zone, 10:20:30 is 09:20:30 UTC in January but 08:20:30 UTC in July.
    // Reading with the wrong offset would move the time by an hour, which the comparison of
    // GetTime below catches.
    const Case cases[] = {
        {testdb::kZoneUtc, 1, "2024-01-15 10:20:30.007"},
        {testdb::kZoneUtc, 7, "2024-07-15 10:20:30.007"},
        {testdb::kZoneWithSummerTime, 1, "2024-01-15 10:20:30.007"},
        {testdb::kZoneWithSummerTime, 7, "2024-07-15 10:20:30.007"},
    };
    for (const Case& c : cases) {
        // Has to be in force before Set and until the text is read back, as both turn local time
        // into seconds.
        testdb::ScopedTimeZone zone(c.zone);
        shared_.Exec("DELETE FROM t");
        db::Timestamp t;
        t.Set(2024, c.month, 15, 10, 20, 30, 7);
        db::SQLStatement* ins = Prepare("INSERT INTO t(a) VALUES(?)");
        ASSERT_EQ(ins->BindTimestamp(1, t), OK);
        ASSERT_EQ(ins->Execute(), Done);
        EXPECT_EQ(*shared_.Query("SELECT a FROM t")[0][0], c.text) << c.zone;

        db::SQLStatement* sel = Prepare("SELECT a FROM t");
        ASSERT_EQ(sel->ExecuteQuery(), Row);
        const db::Timestamp back = sel->GetTimestamp(1);
        EXPECT_EQ(back.GetTime(), t.GetTime()) << c.zone << " " << c.text;
        // The stored text ends in .007, but reading keeps whole seconds only.
        EXPECT_EQ(back.GetMilliseconds(), 0);
        sel->Reset();  // let go of the read lock
    }
}

TEST_F(SQLiteStatementTest, TextThatIsNoTimestampReadsAsZero) {
    // A word, a date without a time of day, and a number: each reads as 0, the same as a NULL.
    shared_.Exec("INSERT INTO t VALUES('yesterday', '2024-07-15', 12)");
    db::SQLStatement* s = Prepare("SELECT a, b, c FROM t");
    ASSERT_EQ(s->ExecuteQuery(), Row);
    for (int index : {1, 2, 3}) EXPECT_EQ(s->GetTimestamp(index).GetTime(), 0) << index;
}

// Texts the management program may have stored: a field outside its
// calendar range is normalised as mktime does; a text whose arithmetic would
// overflow reads as no timestamp (0 seconds). The row itself is left as it
// was.
TEST_F(SQLiteStatementTest, StoredTextsAreNormalisedUnlessTheirArithmeticWouldOverflow) {
    testdb::ScopedTimeZone zone(testdb::kZoneUtc);
    // The numbers stand as in the text, with the full year and months from 1. They go through
    // Timestamp::Set, so the expected time is what Set makes of the same fields.
    struct Case {
        const char* text;
        bool readable;  // false: no timestamp
        int year, month, day, hour, minute, second;
    };
    // Some results: 2024-02-30 is 1 March, 2024-13-1 is 1 January 2025, month -1 of 2024 is
    // November 2023, and 24:0:0 is midnight of the next day. Leading blanks, a plus sign and
    // trailing text are accepted. The lowest readable year is -2147481748: less 1900 it is exactly
    // INT_MIN, while -2147483648 less 1900 no longer fits an int.
    const Case cases[] = {
        {"2024-07-15 10:20:30.007", true, 2024, 7, 15, 10, 20, 30},
        {"1-1-1 0:0:0", true, 1, 1, 1, 0, 0, 0},
        {"9999-12-31 23:59:60", true, 9999, 12, 31, 23, 59, 60},
        {" 2024- 7- 5  1: 2: 3 trailing", true, 2024, 7, 5, 1, 2, 3},
        {"+2024-02-30 00:00:00", true, 2024, 2, 30, 0, 0, 0},
        {"0-1-1 0:0:0", true, 0, 1, 1, 0, 0, 0},
        {"10000-1-1 0:0:0", true, 10000, 1, 1, 0, 0, 0},
        {"2024-0-1 0:0:0", true, 2024, 0, 1, 0, 0, 0},
        {"2024-13-1 0:0:0", true, 2024, 13, 1, 0, 0, 0},
        {"2024--1-1 0:0:0", true, 2024, -1, 1, 0, 0, 0},
        {"2024-1-0 0:0:0", true, 2024, 1, 0, 0, 0, 0},
        {"2024-1-32 0:0:0", true, 2024, 1, 32, 0, 0, 0},
        {"2024-1-1 24:0:0", true, 2024, 1, 1, 24, 0, 0},
        {"2024-1-1 -1:0:0", true, 2024, 1, 1, -1, 0, 0},
        {"2024-1-1 0:60:0", true, 2024, 1, 1, 0, 60, 0},
        {"2024-1-1 0:0:61", true, 2024, 1, 1, 0, 0, 61},
        {"2024-1-1 0:0:2147483647", true, 2024, 1, 1, 0, 0, INT_MAX},
        {"2024-1-1 0:0:-2147483648", true, 2024, 1, 1, 0, 0, INT_MIN},
        {"-2147481748-1-1 0:0:0", true, INT_MIN + 1900, 1, 1, 0, 0, 0},
        // Numbers no int holds.
        {"2147483648-1-1 0:0:0", false, 0, 0, 0, 0, 0, 0},
        {"99999999999999999999-1-1 0:0:0", false, 0, 0, 0, 0, 0, 0},
        {"2024-1-1 0:0:2147483648", false, 0, 0, 0, 0, 0, 0},
        {"2024-1-1 0:0:-2147483649", false, 0, 0, 0, 0, 0, 0},
        // A year or month an int holds only before its offset is taken off.
        {"-2147483648-1-1 0:0:0", false, 0, 0, 0, 0, 0, 0},
        {"2024--2147483648-1 0:0:0", false, 0, 0, 0, 0, 0, 0},
        // A time mktime cannot represent.
        {"2147483647-2147483647-1 0:0:0", false, 0, 0, 0, 0, 0, 0},
        // No timestamp at all.
        {"2024-1-1 0:0", false, 0, 0, 0, 0, 0, 0},
        {"2024/1/1 0:0:0", false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        shared_.Exec("DELETE FROM t");
        // The text is pasted into the SQL as it is, which works because no case contains a single
        // quote.
        shared_.Exec(std::string("INSERT INTO t(a) VALUES('") + c.text + "')");
        db::SQLStatement* s = Prepare("SELECT a FROM t");
        ASSERT_EQ(s->ExecuteQuery(), Row);
        // 0 stands for "no timestamp" and is also the first second of 1970, so GetTime alone
        // cannot tell them apart.
        time_t expected = 0;
        if (c.readable) {
            db::Timestamp t;
            t.Set(c.year, c.month, c.day, c.hour, c.minute, c.second, 0);
            expected = t.GetTime();
        }
        const db::Timestamp read = s->GetTimestamp(1);
        EXPECT_EQ(read.GetTime(), expected) << c.text;
        EXPECT_EQ(read.GetMilliseconds(), 0) << c.text;
        // Ends the read before the DELETE of the next round, which comes through shared_ and would
        // meet this connection's lock.
        s->Reset();
        EXPECT_EQ(*shared_.Query("SELECT a FROM t")[0][0], c.text);
    }
}

TEST_F(SQLiteStatementTest, ExecutedStatementsAreTimedWithTheirValues) {
    db::SQLStatement* s = Prepare("INSERT INTO t VALUES(?, ?, ?)");
    s->BindInt(1, 42);
    s->BindText(2, "it's");
    const std::uint8_t bytes[] = {0xAB, 0x01};
    s->BindBlob(3, bytes, sizeof bytes);
    std::string expanded;
    // Expands the values already bound without running the statement: the quote in the text is
    // doubled and the blob is written as hex. Neither this nor the binding is logged, so the
    // single message below comes from Execute.
    EXPECT_EQ(s->GetExpandedSql(expanded), OK);
    EXPECT_EQ(expanded, "INSERT INTO t VALUES(42, 'it''s', x'ab01')");
    ASSERT_EQ(s->Execute(), Done);
    const auto messages = shared_.AccessLogMessages();
    ASSERT_EQ(messages.size(), 1u);
    // The time varies from run to run, so the pattern takes any digits after up to four blanks, as
    // in "[    0 ms] INSERT ...".
    EXPECT_TRUE(std::regex_match(
        messages[0],
        std::regex(R"(\[ {0,4}\d+ ms\] INSERT INTO t VALUES\(42, 'it''s', x'ab01'\))")))
        << messages[0];
}

TEST_F(SQLiteStatementTest, FailingStepIsLoggedBeforeItsTiming) {
    shared_.Exec("CREATE TABLE u(k PRIMARY KEY); INSERT INTO u VALUES(1)");
    db::SQLStatement* s = Prepare("INSERT INTO u VALUES(1)");
    EXPECT_EQ(s->Execute(), db::ResultCode::Constraint);
    const auto messages = shared_.AccessLogMessages();
    // A failing statement is timed as well, so it leaves two messages, the error first.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "UNIQUE constraint failed: u.k");
    EXPECT_NE(messages[1].find(" ms] INSERT INTO u VALUES(1)"), std::string::npos) << messages[1];
}

TEST_F(SQLiteStatementTest, BindingAnUnknownNameFailsWithARangeError) {
    db::SQLStatement* s = Prepare("INSERT INTO t(a) VALUES(@a)");
    // SQLite reports position 0 for a parameter name it does not know, and parameters start at 1,
    // so an unknown name fails just like the position 5 below.
    EXPECT_EQ(s->BindInt("@missing", 1), Other);
    EXPECT_EQ(s->BindText(5, "x"), Other);
    const auto messages = shared_.AccessLogMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "column index out of range");
}

TEST_F(SQLiteStatementTest, PrepareFailuresAreLogged) {
    // A junk value, never dereferenced, to show that a failing Prepare sets the pointer to null.
    db::SQLStatement* s = reinterpret_cast<db::SQLStatement*>(1);
    EXPECT_EQ(db_.Prepare("SELECT x FROM missing_table", &s), db::ResultCode::Error);
    EXPECT_EQ(s, nullptr);
    const auto messages = shared_.AccessLogMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "no such table: missing_table");
}

TEST_F(SQLiteStatementTest, WithoutACompiledFormNothingRuns) {
    db::SQLiteStatement empty(&db_);
    // OK from Prepare does not mean that there is a statement to run: empty SQL compiles to
    // nothing, and the calls below then answer NoStatement.
    EXPECT_EQ(empty.Prepare(""), OK);  // nothing to compile
    EXPECT_EQ(empty.BindInt(1, 1), NoStatement);
    EXPECT_EQ(empty.BindText("@a", "x"), NoStatement);
    EXPECT_EQ(empty.Execute(), NoStatement);
    EXPECT_EQ(empty.ExecuteQuery(), NoStatement);
    EXPECT_EQ(empty.Next(), NoStatement);
    EXPECT_EQ(empty.ClearBindings(), NoStatement);
    // Reset and Finalize have nothing to undo here and succeed, so cleanup code may call them
    // without asking first.
    EXPECT_EQ(empty.Reset(), OK);
    EXPECT_EQ(empty.Finalize(), OK);
    EXPECT_EQ(empty.GetString(1), "");
    EXPECT_EQ(empty.ColumnCount(), 0);
}

}  // namespace

/*
 * Runs AccountingTable against a real SQLite file. The fixture stores four records through the
 * table itself; each of its tests then opens a table object on the same path and checks the
 * records returned, the text left in the file, or the statements written to the access log. Raw
 * queries stand beside the table's own reads because a read drops the milliseconds that the stored
 * text keeps. The final test does without the fixture and looks at a database without tables and
 * at a path with no file.
 */
#include "db/AccountingTable.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/db/ManagementDatabase.h"
#include "tests/db/ScopedTimeZone.h"

namespace {

using VerrinDB::AccountingTable;
using VerrinDB::HistoryRecord;

// The year is fixed at 2024. Milliseconds default to zero, so the same call also gives the
// expected value of a record read back, which has lost them.
db::Timestamp At(int month, int day, int hour, int ms = 0) {
    db::Timestamp t;
    t.Set(2024, month, day, hour, 0, 0, ms);
    return t;
}

HistoryRecord Record(const std::string& id, const db::Timestamp& when, testdb::Bytes data) {
    HistoryRecord r;
    r.printer_id = id;
    r.datetime = when;
    r.data = std::move(data);
    return r;
}

std::vector<std::int64_t> Times(const std::vector<HistoryRecord>& rows) {
    std::vector<std::int64_t> times;
    for (const auto& r : rows) times.push_back(r.datetime.GetTime());
    return times;
}

// Summer and winter records of two printers, in a zone with summer time.
class AccountingTableTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test works on a half-filled
    // table.
    void SetUp() override {
        AccountingTable table(shared_.Path().c_str());
        for (const auto& r : records_) ASSERT_TRUE(table.Insert(r));
    }

    // Members are initialised in this order, so the zone is set before the records' times are
    // built, and it is destroyed last.
    testdb::ScopedTimeZone zone_{testdb::kZoneWithSummerTime};
    testdb::ManagementDatabase shared_;
    // K1's rows go in as July, January, October, so a sorted result cannot come from the order of
    // insertion. K2's March row lies between them in time and shows whether the printer id is
    // respected.
    const std::vector<HistoryRecord> records_ = {
        Record("K1", At(7, 1, 12, 250), {0x01, 0x00, 0x02}),
        Record("K1", At(1, 1, 12), {0x03}),
        Record("K2", At(3, 1, 12), {}),
        Record("K1", At(10, 1, 12), {0x04}),
    };
};

TEST_F(AccountingTableTest, RecordsReadBackOldestFirstWithoutMilliseconds) {
    AccountingTable table(shared_.Path().c_str());
    std::vector<HistoryRecord> rows;
    // A default end time leaves the range open towards later dates, and limit 0 sets no limit, so
    // all three K1 rows come back.
    ASSERT_TRUE(table.Select("K1", db::Timestamp(), db::Timestamp(), &rows, 0));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Times(rows),
              (std::vector<std::int64_t>{At(1, 1, 12).GetTime(), At(7, 1, 12).GetTime(),
                                         At(10, 1, 12).GetTime()}));
    EXPECT_EQ(rows[1].printer_id, "K1");
    EXPECT_EQ(rows[1].data, (testdb::Bytes{0x01, 0x00, 0x02}));
    // GetTime() leaves milliseconds out, so their loss needs this separate check. The query after
    // it shows that the file still holds the 250.
    EXPECT_EQ(rows[1].datetime.GetMilliseconds(), 0);
    EXPECT_EQ(*shared_.Query("SELECT datetime FROM accounting WHERE data = x'010002'")[0][0],
              "2024-07-01 12:00:00.250");

    // Select appends, so the K1 rows have to go before one K2 row can be counted.
    rows.clear();
    ASSERT_TRUE(table.Select("K2", db::Timestamp(), db::Timestamp(), &rows, 0));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].data.empty());  // NULL data
}

TEST_F(AccountingTableTest, ARowWithADateThatWouldOverflowReadsWithoutTimestampAndStays) {
    // The year is one more than a signed 32-bit integer can hold. The row must still come back
    // with its data, and its time reads as 0.
    shared_.Exec("INSERT INTO accounting VALUES('K3', '2147483648-1-1 0:0:0', x'05')");
    AccountingTable table(shared_.Path().c_str());
    db::Timestamp end;  // the job-information path's range: its text orders before this
    // Texts compare character by character: '2' is below '9', so the row stays inside the range
    // however large its year is.
    end.Set(9999, 12, 31, 23, 59, 59, 0);
    std::vector<HistoryRecord> rows;
    ASSERT_TRUE(table.SelectNewest("K3", db::Timestamp(), end, &rows, 1));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].datetime.GetTime(), 0);
    EXPECT_EQ(rows[0].data, (testdb::Bytes{0x05}));
    EXPECT_EQ(*shared_.Query("SELECT datetime FROM accounting WHERE printer_id = 'K3'")[0][0],
              "2147483648-1-1 0:0:0");
}

// A date the management program wrote outside the calendar is the time it
// normalises to, so the newest-record check of the job information sees
// the row as what it is, not as the oldest of all.
TEST_F(AccountingTableTest, ARowWithADateOutsideTheCalendarReadsNormalised) {
    shared_.Exec("INSERT INTO accounting VALUES('K4', '2024-12-31 10:00:00.000', x'01')");
    // Month 13 of 2024 runs on into January 2025. As text '2024-13' also sorts after '2024-12', so
    // the newest-first query returns this row and not the December one.
    shared_.Exec("INSERT INTO accounting VALUES('K4', '2024-13-1 0:0:0', x'02')");
    AccountingTable table(shared_.Path().c_str());
    db::Timestamp end;
    end.Set(9999, 12, 31, 23, 59, 59, 0);
    std::vector<HistoryRecord> rows;
    ASSERT_TRUE(table.SelectNewest("K4", db::Timestamp(), end, &rows, 1));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].data, (testdb::Bytes{0x02}));
    db::Timestamp newYear;
    newYear.Set(2025, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(rows[0].datetime.GetTime(), newYear.GetTime());
}

TEST_F(AccountingTableTest, LimitsPickTheOldestOrTheNewest) {
    AccountingTable table(shared_.Path().c_str());
    // Zero and a negative number both mean no limit, and 5 against three rows gives the three
    // there are.
    const std::pair<long, std::size_t> limits[] = {{0, 3}, {-1, 3}, {1, 1}, {2, 2}, {5, 3}};
    for (const auto& [limit, count] : limits) {
        std::vector<HistoryRecord> oldest, newest;
        ASSERT_TRUE(table.Select("K1", db::Timestamp(), db::Timestamp(), &oldest, limit));
        ASSERT_TRUE(table.SelectNewest("K1", db::Timestamp(), db::Timestamp(), &newest, limit));
        ASSERT_EQ(oldest.size(), count) << limit;
        ASSERT_EQ(newest.size(), count) << limit;
        EXPECT_EQ(oldest.front().datetime.GetTime(), At(1, 1, 12).GetTime()) << limit;
        // October is in front even when all three rows come back, so SelectNewest returns its rows
        // newest first and does not turn them round.
        EXPECT_EQ(newest.front().datetime.GetTime(), At(10, 1, 12).GetTime()) << limit;
    }
}

TEST_F(AccountingTableTest, SelectAppendsToWhatTheVectorHolds) {
    AccountingTable table(shared_.Path().c_str());
    std::vector<HistoryRecord> rows = {Record("a", {}, {}), Record("b", {}, {})};
    // The range starts in June and leaves out January, so July and October join the two held
    // entries: 2 + 2 = 4.
    ASSERT_TRUE(table.Select("K1", At(6, 1, 0), At(12, 1, 0), &rows, 0));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].printer_id, "a");
    EXPECT_EQ(rows[1].printer_id, "b");
    EXPECT_EQ(rows[2].datetime.GetTime(), At(7, 1, 12).GetTime());
    EXPECT_EQ(rows[3].datetime.GetTime(), At(10, 1, 12).GetTime());
}

TEST_F(AccountingTableTest, RangesIncludeBothEndsWithTheirMilliseconds) {
    AccountingTable table(shared_.Path().c_str());
    struct Case {
        db::Timestamp from, to;
        std::size_t count;
    };
    // The third case starts 1 ms after the January row and ends 1 ms before the July row at .250,
    // so it finds nothing. The last one has equal ends and still finds its row.
    const Case cases[] = {
        {At(1, 1, 12), At(10, 1, 12), 3},
        {At(1, 1, 12), At(7, 1, 12, 250), 2},  // ends included
        {At(1, 1, 12, 1), At(7, 1, 12, 249), 0},
        {At(7, 1, 12, 250), At(7, 1, 12, 250), 1},
    };
    for (const Case& c : cases) {
        std::vector<HistoryRecord> rows;
        ASSERT_TRUE(table.Select("K1", c.from, c.to, &rows, 0));
        EXPECT_EQ(rows.size(), c.count) << c.from.Format("%F %T") << " .. " << c.to.Format("%F %T");
    }
}

TEST_F(AccountingTableTest, DeleteRemovesOnlyThatPrintersRangeInclusive) {
    AccountingTable table(shared_.Path().c_str());
    // K2's March row lies inside this range and survives because the printer id must match too. Of
    // K1 only October is left.
    ASSERT_TRUE(table.Delete("K1", At(1, 1, 12), At(7, 1, 12, 250)));
    const auto rows =
        shared_.Query("SELECT printer_id, datetime FROM accounting ORDER BY datetime");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0][0], "K2");
    EXPECT_EQ(*rows[1][1], "2024-10-01 12:00:00.000");
}

TEST_F(AccountingTableTest, StatementTextsAndTheOpenEndOfARange) {
    // The fixture's inserts ran before the log was enabled, so the log holds just the five
    // statements made here.
    shared_.EnableAccessLog();
    AccountingTable table(shared_.Path().c_str());
    std::vector<HistoryRecord> rows;
    // Time 0 counts as an open end even with 999 ms set. The end that is used instead is not fixed
    // by the test, so a pattern matches it, with .000 and not .999.
    ASSERT_TRUE(table.Select("K1", At(1, 1, 0), db::Timestamp(0, 999), &rows, 0));
    ASSERT_TRUE(table.Select("K1", At(1, 1, 0), At(2, 1, 0), &rows, 5));
    ASSERT_TRUE(table.SelectNewest("K1", At(1, 1, 0), At(2, 1, 0), &rows, 1));
    ASSERT_TRUE(table.Insert(Record("K3", At(2, 1, 0, 7), {0xAB})));
    ASSERT_TRUE(table.Delete("K3", At(1, 1, 0), At(2, 1, 0)));
    const auto messages = shared_.AccessLogMessages();
    ASSERT_EQ(messages.size(), 5u);
    // The marker " ms] " is five characters long, so the statement starts five after its position.
    const auto sql = [&](std::size_t i) {
        return messages[i].substr(messages[i].find(" ms] ") + 5);
    };
    EXPECT_TRUE(std::regex_match(
        sql(0),
        std::regex(
            R"(SELECT printer_id, datetime, data FROM accounting WHERE printer_id = 'K1' AND datetime BETWEEN '2024-01-01 00:00:00.000' AND '\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.000' ORDER BY datetime)")))
        << sql(0);
    EXPECT_EQ(sql(1),
              "SELECT printer_id, datetime, data FROM accounting WHERE printer_id = 'K1' AND "
              "datetime BETWEEN '2024-01-01 00:00:00.000' AND '2024-02-01 00:00:00.000' ORDER BY "
              "datetime LIMIT 5");
    EXPECT_EQ(sql(2),
              "SELECT printer_id, datetime, data FROM accounting WHERE printer_id = 'K1' AND "
              "datetime BETWEEN '2024-01-01 00:00:00.000' AND '2024-02-01 00:00:00.000' ORDER BY "
              "datetime DESC LIMIT 1");
    // Milliseconds are padded to three digits, 7 becoming .007. Ranges compare text, and an
    // unpadded .7 would sort after .250.
    EXPECT_EQ(sql(3),
              "INSERT INTO accounting(printer_id, datetime, data) VALUES('K3', '2024-02-01 "
              "00:00:00.007', x'ab')");
    EXPECT_EQ(sql(4),
              "DELETE FROM accounting WHERE printer_id = 'K3' AND datetime BETWEEN '2024-01-01 "
              "00:00:00.000' AND '2024-02-01 00:00:00.000'");
}

TEST(AccountingTableFailureTest, MissingTableOrFileGivesFalse) {
    testdb::ManagementDatabase noTables(testdb::ManagementDatabase::Tables::None);
    for (const std::string& path : {noTables.Path(), noTables.Directory() + "/absent.db"}) {
        AccountingTable table(path.c_str());
        // One entry is put in beforehand to show that a failed select neither clears nor extends
        // the vector.
        std::vector<HistoryRecord> rows = {HistoryRecord()};
        EXPECT_FALSE(table.Insert(Record("K1", db::Timestamp(5, 0), {1})));
        EXPECT_FALSE(table.Select("K1", db::Timestamp(), db::Timestamp(), &rows, 1));
        EXPECT_FALSE(table.SelectNewest("K1", db::Timestamp(), db::Timestamp(), &rows, 1));
        EXPECT_EQ(rows.size(), 1u);
        EXPECT_FALSE(table.Delete("K1", db::Timestamp(), db::Timestamp()));
    }
    // The schema is still empty, so no failed call created the table on its way.
    EXPECT_TRUE(noTables.Query("SELECT name FROM sqlite_master").empty());
}

}  // namespace

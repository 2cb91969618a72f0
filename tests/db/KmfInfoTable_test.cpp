/*
 * Tests how KmfInfoTable turns a query condition into SQL and how it stores, finds and updates
 * records. The first tests need no database: they take the WHERE, ORDER BY and LIMIT texts
 * straight from the condition object and check that unknown fields, operators and directions are
 * refused. The fixture then stores four records and runs such conditions through Get, Select and
 * Count, comparing the results with raw queries and with the logged statements. Fields are given
 * by number throughout, and the small helpers below build the conditions and orderings.
 */
#include "db/KmfInfoTable.h"

#include <gtest/gtest.h>

#include "tests/db/ManagementDatabase.h"

namespace {

using VerrinDB::KmfInfoTable;
using VerrinDB::KmfRecord;
using Query = KmfInfoTable::QueryCondition;

constexpr std::int64_t kBigId = (INT64_C(1) << 40) + 7;  // beyond 32 bits

// A field is the column's position in the table's SELECT list, counted from 1: 1 is id, 2 series,
// 4 name, 13 status. The value slots stay at their defaults until one of the next helpers fills
// one.
Query::Condition Test(int field, const char* op) {
    Query::Condition c;
    c.field = field;
    c.operatorText = op;
    return c;
}

// The slot filled has to suit the column: text for series and name, int for status, and 64 bits
// for id, which would not fit an int.
Query::Condition TextTest(int field, const char* op, const std::string& value) {
    Query::Condition c = Test(field, op);
    c.textValue = value;
    return c;
}

Query::Condition IntTest(int field, const char* op, int value) {
    Query::Condition c = Test(field, op);
    c.intValue = value;
    return c;
}

Query::Condition Int64Test(int field, const char* op, std::int64_t value) {
    Query::Condition c = Test(field, op);
    c.int64Value = value;
    return c;
}

Query::Order By(int field, const char* direction) {
    Query::Order o;
    o.field = field;
    o.direction = direction;
    return o;
}

// Serial and media name are derived from the arguments, so id 5 named eps gives 'S5' and 'eps
// media'. The timestamp is 2 to the power of 35, 34359738368, which a 32-bit column type or
// variable would cut. The 450 ms are there to be stored but not read back.
KmfRecord Media(std::int64_t id, const std::string& series, int status, const std::string& name) {
    KmfRecord r;
    r.id = id;
    r.series = series;
    r.data_type = "kmf";
    r.name = name;
    r.text_data = "<media/>";
    r.kmf_timestamp = INT64_C(1) << 35;
    r.publish = "pub";
    r.serial = "S" + std::to_string(id);
    r.manufacturer = "ZELKO";
    r.media_name = name + " media";
    r.base_media = 3;
    r.info_flg = 1;
    r.status = status;
    r.registered_at.Set(2024, 7, 15, 10, 20, 30, 450);
    return r;
}

std::vector<std::string> Names(const std::vector<KmfRecord>& records) {
    std::vector<std::string> names;
    for (const auto& r : records) names.push_back(r.name);
    return names;
}

TEST(KmfQueryConditionTest, PartsOfTheSqlText) {
    struct Case {
        Query query;
        const char* where;
        const char* orderBy;
        const char* limit;
    };
    // The elements are value-initialised, so a text pointer not set below is null, and the checks
    // take null as empty text.
    std::vector<Case> cases(6);
    cases[0] = {Query(), "", "", ""};
    cases[1].query.conditions = {TextTest(2, "=", "A"), IntTest(13, ">", 1)};
    cases[1].where = " WHERE series = @Series AND status > @Status";
    // Orderings keep the column's number, which SQL reads as a position in the SELECT list,
    // whereas conditions use the column's name.
    cases[2].query.orderings = {By(13, "DESC"), By(1, "ASC")};
    cases[2].orderBy = " ORDER BY 13 DESC, 1 ASC";
    cases[3].query.limit = 10;
    cases[3].limit = " LIMIT 10 OFFSET 0";
    cases[4].query.offset = 5;  // an offset without a limit is no limit
    // Three tests of status need three parameters, so the second and third get the suffixes _2 and
    // _3. With one shared name they would all compare against the same value.
    cases[5].query.conditions = {IntTest(13, ">=", 1), IntTest(13, "<", 3), IntTest(13, "!=", 2),
                                 Int64Test(1, "<>", 0)};
    // 2 to the power of 33 is 8589934592, so the limit must be handled as a 64-bit number.
    cases[5].query.limit = INT64_C(1) << 33;
    cases[5].query.offset = 3;
    cases[5].where =
        " WHERE status >= @Status AND status < @Status_2 AND status != @Status_3 AND id <> @ID";
    cases[5].limit = " LIMIT 8589934592 OFFSET 3";
    for (const Case& c : cases) {
        // The starting "x" shows that a part with nothing to say is set to empty text and not
        // merely left alone.
        std::string where = "x", orderBy = "x";
        ASSERT_TRUE(c.query.IsValid());
        ASSERT_TRUE(c.query.MakeWhere(&where));
        ASSERT_TRUE(c.query.MakeOrderBy(&orderBy));
        EXPECT_EQ(where, c.where ? c.where : "");
        EXPECT_EQ(orderBy, c.orderBy ? c.orderBy : "");
        EXPECT_EQ(c.query.MakeLimit(), c.limit ? c.limit : "");
    }
}

TEST(KmfQueryConditionTest, RefusesFieldsOperatorsAndDirectionsOutsideTheSet) {
    std::vector<Query> refused(7);
    refused[0].conditions = {TextTest(2, "= 'x' OR 1 = 1 --", "")};
    // SQLite itself would accept "==", but only the operators listed at the end of this test are
    // let through.
    refused[1].conditions = {TextTest(2, "==", "")};
    // Fields 0 and 15 lie just outside the table's fourteen columns, one on each side.
    refused[2].conditions = {IntTest(0, "=", 1)};
    refused[3].conditions = {IntTest(15, "=", 1)};
    refused[4].orderings = {By(1, "DESC; DROP TABLE kmf_files")};
    refused[5].orderings = {By(15, "ASC")};
    refused[6].conditions = {TextTest(2, "", "")};
    for (const Query& q : refused) {
        EXPECT_FALSE(q.IsValid());
        std::string where = "kept", orderBy = "kept";
        const bool ok = q.MakeWhere(&where) && q.MakeOrderBy(&orderBy);
        EXPECT_FALSE(ok);
        // Whichever function refuses leaves its output untouched. With a bad ordering MakeWhere
        // succeeds first and empties its text, so only orderBy still says "kept"; hence the "or".
        EXPECT_TRUE(where == "kept" || orderBy == "kept");
    }
    for (const char* op : {"=", "<>", "!=", "<", "<=", ">", ">=", "LIKE"}) {
        Query q;
        q.conditions = {TextTest(4, op, "")};
        EXPECT_TRUE(q.IsValid()) << op;
    }
}

class KmfInfoTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        KmfInfoTable table(shared_.Path().c_str());
        for (const auto& r : records_) ASSERT_TRUE(table.Replace(r));
    }

    testdb::ManagementDatabase shared_;
    // The first and last records share an id and differ in series. Replace does not take them for
    // one row, so four rows remain.
    const std::vector<KmfRecord> records_ = {
        Media(kBigId, "A", 0, "alpha"), Media(2, "A", 2, "beta"), Media(3, "B", 4, "gamma"),
        Media(kBigId, "B", 5, "delta"),  // same id, other series
    };
};

TEST_F(KmfInfoTableTest, RecordsRoundTripWithSixtyFourBitIds) {
    KmfInfoTable table(shared_.Path().c_str());
    KmfRecord read;
    ASSERT_TRUE(table.Get(kBigId, "B", &read));
    const KmfRecord& r = records_[3];
    EXPECT_EQ(read.id, kBigId);
    EXPECT_EQ(read.series, "B");
    EXPECT_EQ(read.data_type, r.data_type);
    EXPECT_EQ(read.name, "delta");
    EXPECT_EQ(read.text_data, r.text_data);
    EXPECT_EQ(read.kmf_timestamp, r.kmf_timestamp);
    EXPECT_EQ(read.publish, r.publish);
    EXPECT_EQ(read.serial, r.serial);
    EXPECT_EQ(read.manufacturer, r.manufacturer);
    EXPECT_EQ(read.media_name, r.media_name);
    EXPECT_EQ(read.base_media, 3);
    EXPECT_EQ(read.info_flg, 1);
    EXPECT_EQ(read.status, 5);
    EXPECT_EQ(read.registered_at.GetTime(), r.registered_at.GetTime());
    // Milliseconds are lost on reading only; the query that follows finds .450 in the stored text.
    EXPECT_EQ(read.registered_at.GetMilliseconds(), 0);
    EXPECT_EQ(*shared_.Query("SELECT registered_at FROM kmf_files WHERE name = 'delta'")[0][0],
              r.registered_at.Format("%Y-%m-%d %H:%M:%S") + ".450");

    // Filled beforehand to show that a Get without a match returns false and leaves the caller's
    // record alone.
    KmfRecord keep = Media(9, "keep", 9, "keep");
    // The mask leaves 7, the id that a cut to 32 bits would produce.
    EXPECT_FALSE(table.Get(kBigId & 0xFFFFFFFF, "B", &keep));  // no truncated id matches
    // Id 2 exists in series A only, so id and series must both match.
    EXPECT_FALSE(table.Get(2, "B", &keep));
    EXPECT_EQ(keep.name, "keep");
}

TEST_F(KmfInfoTableTest, QueriesFilterOrderAndLimit) {
    KmfInfoTable table(shared_.Path().c_str());
    struct Case {
        Query query;
        std::vector<std::string> names;
    };
    std::vector<Case> cases(6);
    cases[0].names = {"alpha", "beta", "gamma", "delta"};
    cases[0].query.orderings = {By(13, "ASC")};
    cases[1].query.conditions = {TextTest(2, "=", "A")};
    cases[1].query.orderings = {By(4, "DESC")};
    cases[1].names = {"beta", "alpha"};
    // Two tests of one field keep their own values.
    cases[2].query.conditions = {IntTest(13, ">=", 2), IntTest(13, "<", 5)};
    cases[2].query.orderings = {By(13, "DESC")};
    cases[2].names = {"gamma", "beta"};
    cases[3].query.conditions = {TextTest(4, "LIKE", "%a")};
    cases[3].query.orderings = {By(4, "ASC")};
    cases[3].names = {"alpha", "beta", "delta", "gamma"};
    cases[4].query.conditions = {Int64Test(1, "=", kBigId)};
    // Two rows have this id. Series descending puts B before A, so the limit of 1 leaves delta.
    cases[4].query.orderings = {By(2, "DESC")};
    cases[4].query.limit = 1;
    cases[4].names = {"delta"};
    cases[5].query.orderings = {By(13, "ASC")};
    cases[5].query.limit = 2;
    // By status the order is alpha, beta, gamma, delta; skipping one and taking two gives beta and
    // gamma.
    cases[5].query.offset = 1;
    cases[5].names = {"beta", "gamma"};
    for (const Case& c : cases) {
        // The blank record must be gone afterwards: Get replaces what the vector holds and does
        // not append.
        std::vector<KmfRecord> got = {KmfRecord()};
        ASSERT_TRUE(table.Get(c.query, &got));
        EXPECT_EQ(Names(got), c.names);
        // With a limit the expected names can be fewer than the matches, as in the case with two
        // rows of one id and one name, so their number says nothing about Count.
        if (c.query.limit <= 0) {
            EXPECT_EQ(table.Count(c.query), static_cast<int>(c.names.size()));
        }
    }
    EXPECT_EQ(table.Count(), 4);
}

TEST_F(KmfInfoTableTest, SelectOwnsFreshRecordsAndFreesTheOldOnes) {
    KmfInfoTable table(shared_.Path().c_str());
    std::vector<KmfRecord*> records = {new KmfRecord(), new KmfRecord()};
    ASSERT_TRUE(table.SelectAll(&records));  // frees the two (ASan would see a leak)
    ASSERT_EQ(records.size(), 4u);
    Query onlyB;
    onlyB.conditions = {TextTest(2, "=", "B")};
    onlyB.orderings = {By(4, "ASC")};
    // The four records of the first call are freed here and two new ones take their place. The
    // vector's last contents belong to the caller, who deletes them below.
    ASSERT_TRUE(table.Select(onlyB, &records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->name, "delta");
    EXPECT_EQ(records[1]->name, "gamma");
    for (KmfRecord* r : records) delete r;

    std::vector<KmfRecord> all;
    ASSERT_TRUE(table.GetAll(&all));
    EXPECT_EQ(all.size(), 4u);
}

TEST_F(KmfInfoTableTest, UpdateStatusByWideIdAndSeries) {
    KmfInfoTable table(shared_.Path().c_str());
    // The id occurs in both series, so only alpha may change and delta must keep its status.
    ASSERT_TRUE(table.UpdateStatus(kBigId, "A", 9));
    EXPECT_TRUE(table.UpdateStatus(77, "A", 9));  // no such row: ran, changed nothing
    const auto rows = shared_.Query("SELECT name FROM kmf_files WHERE status = 9");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][0], "alpha");
}

TEST_F(KmfInfoTableTest, RefusedConditionsRunNothing) {
    shared_.EnableAccessLog();
    KmfInfoTable table(shared_.Path().c_str());
    Query hostile;
    hostile.conditions = {TextTest(2, "= 'A' OR 1 = 1; DELETE FROM kmf_files; --", "")};
    // A refused Get still empties the vector, so the caller is not left with records that look
    // like a result.
    std::vector<KmfRecord> got = {KmfRecord()};
    std::vector<KmfRecord*> selected;
    EXPECT_EQ(table.Count(hostile), -1);
    EXPECT_FALSE(table.Get(hostile, &got));
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(table.Select(hostile, &selected));
    Query badOrder;
    badOrder.orderings = {By(1, "ASC, (SELECT 1)")};
    EXPECT_FALSE(table.Get(badOrder, &got));
    EXPECT_EQ(shared_.Count("kmf_files"), 4);
    EXPECT_TRUE(shared_.AccessLogMessages().empty());  // no statement reached SQLite
}

TEST_F(KmfInfoTableTest, SelectTextAsRun) {
    shared_.EnableAccessLog();
    KmfInfoTable table(shared_.Path().c_str());
    Query q;
    q.conditions = {TextTest(2, "=", "A"), IntTest(13, ">", 1)};
    q.orderings = {By(13, "DESC")};
    q.limit = 10;
    std::vector<KmfRecord> got;
    ASSERT_TRUE(table.Get(q, &got));
    const auto messages = shared_.AccessLogMessages();
    // The logged text shows the bound values in place of the parameters: 'A' for @Series and 1 for
    // @Status.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(messages[0].find(" ms] ") + 5),
              "SELECT id, series, data_type, name, text_data, kmf_timestamp, publish, serial, "
              "manufacturer, media_name, base_media, info_flg, status, registered_at FROM "
              "kmf_files WHERE series = 'A' AND status > 1 ORDER BY 13 DESC LIMIT 10 OFFSET 0");
}

TEST_F(KmfInfoTableTest, ReplaceTextKeepsItsLineBreaks) {
    shared_.EnableAccessLog();
    KmfInfoTable table(shared_.Path().c_str());
    ASSERT_TRUE(table.Replace(Media(5, "C", 1, "eps")));
    // The statement contains line breaks, so the raw file is searched as one string and not
    // message by message.
    std::ifstream in(shared_.Directory() + "/DBLOG/db.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string text = Media(5, "C", 1, "eps").registered_at.Format("%Y-%m-%d %H:%M:%S");
    EXPECT_NE(log.find(" ms] \nREPLACE INTO kmf_files(id, series, data_type, name, text_data, "
                       "kmf_timestamp, publish, serial, manufacturer, media_name, base_media, "
                       "info_flg, status, registered_at) \nVALUES(5, 'C', 'kmf', 'eps', "
                       "'<media/>', 34359738368, 'pub', 'S5', 'ZELKO', 'eps media', 3, 1, 1, '" +
                       text + ".450')\n\t\n"),
              std::string::npos)
        << log;
}

TEST(KmfInfoTableFailureTest, MissingTableGivesMinusOneAndFalse) {
    testdb::ManagementDatabase noTables(testdb::ManagementDatabase::Tables::None);
    KmfInfoTable table(noTables.Path().c_str());
    KmfRecord record;
    std::vector<KmfRecord> all;
    // Zero would be a valid count, so a failure is reported as -1.
    EXPECT_EQ(table.Count(), -1);
    EXPECT_FALSE(table.Replace(Media(1, "A", 0, "a")));
    EXPECT_FALSE(table.Get(1, "A", &record));
    EXPECT_FALSE(table.GetAll(&all));
    // An update that matches no row returns true, but here the statement itself cannot run.
    EXPECT_FALSE(table.UpdateStatus(1, "A", 1));
}

}  // namespace

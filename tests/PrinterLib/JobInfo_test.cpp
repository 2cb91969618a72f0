/*
 * Checks the way from a printer's raw job records to rows in the accounting table. The first tests
 * give hand-built records to JobInfoParser, which returns a map from item id to bytes, and date
 * bytes to JobDate. The GatherJobInfo tests load records into a simulated printer, run the
 * operation and compare the commands sent, the reported date, the log and the stored rows. Tests
 * that compare stored or converted times set a time zone first, so the host's zone does not
 * matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "PrinterLib/JobInfoParser.h"
#include "PrinterLib/VerrinSequence.h"
#include "db/AccountingTable.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/db/ScopedTimeZone.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Items = JobInfoParser::Items;

// A record: part A (header bytes), part B (the items), each after its
// 16-bit little-endian length.
Bytes Record(const Bytes& header, const Bytes& items) {
    // The low byte comes first: the header A0 A1 is written as 02 00 A0 A1, and the length of the
    // items follows it.
    Bytes out = {static_cast<std::uint8_t>(header.size()),
                 static_cast<std::uint8_t>(header.size() >> 8)};
    out.insert(out.end(), header.begin(), header.end());
    out.push_back(static_cast<std::uint8_t>(items.size()));
    out.push_back(static_cast<std::uint8_t>(items.size() >> 8));
    out.insert(out.end(), items.begin(), items.end());
    return out;
}

// A record dated (year within its century, month, day, hour, minute, second).
Bytes DatedRecord(std::initializer_list<std::uint8_t> date, std::uint8_t job) {
    // Item 1 carries the job number, and item 18 (0x12) the six date bytes. The items take 3 + 8 =
    // 11 bytes, so the whole record has 2 + 2 + 2 + 11 = 17.
    Bytes items = {0x01, 0x01, job, 0x12, 0x06};
    items.insert(items.end(), date);
    return Record({0xA0, 0xA1}, items);
}

Items Parse(const Bytes& record) {
    JobInfoParser parser;
    return parser.Parse(record.data(), record.data() + record.size());
}

// A parser whose clock stands at 14 March 2025, 10:20:30.
class FixedClockParser : public JobInfoParser {
protected:
    // Parse takes the time it adds from here, which makes the added bytes predictable.
    DateTime Now() const override { return simtest::ExampleTime(); }
};

TEST(JobInfoParserTest, RecordsThatDoNotHoldTogetherGiveNoItems) {
    // These items are well formed, so only the damaged lengths below can make the result empty.
    const Bytes items = {0x07, 0x02, 0xAA, 0xBB, 0x12, 0x06, 25, 3, 14, 10, 20, 30};
    Bytes lenAPastEnd = Record({}, items);
    // With an empty part A the record has 2 + 2 + 12 = 16 bytes, and a length of 255 points far
    // past them.
    lenAPastEnd[0] = 0xFF;
    Bytes lenBPastEnd = Record({}, items);
    // Bytes 2 and 3 hold the length of part B here; it now claims 13 bytes where 12 follow.
    lenBPastEnd[2] = static_cast<std::uint8_t>(items.size() + 1);
    for (const Bytes& record : {Bytes{}, Bytes(9, 0x00), lenAPastEnd, lenBPastEnd,
                                // Part A leaves a single byte where lenB belongs.
                                Bytes{0x09, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x05}}) {
        EXPECT_TRUE(Parse(record).empty()) << record.size();
    }
    JobInfoParser parser;
    EXPECT_TRUE(parser.Parse(nullptr, nullptr).empty());
    // An end that lies before the start must give no items, not a huge length.
    EXPECT_TRUE(parser.Parse(items.data() + 5, items.data()).empty());
}

TEST(JobInfoParserTest, ItemsOfPartB) {
    // Bytes after part B are ignored; the later item of an id wins.
    Bytes record = Record({0x55}, {0x07, 0x02, 0xAA, 0xBB, 0x07, 0x01, 0xCC, 0x03, 0x00});
    // Read as part of the items, these bytes would add an item 9, so the result shows that the
    // length of part B ends the walk. Item 3 has length 0 and is kept with an empty value.
    record.insert(record.end(), {0x09, 0x01, 0x01});
    EXPECT_EQ(Parse(record), (Items{{7, {0xCC}}, {3, {}}}));
    // An item that runs past part B is dropped, and so is a lone id byte.
    EXPECT_EQ(Parse(Record({}, {0x07, 0x01, 0xCC, 0x09, 0x05, 0x01, 0x02})), (Items{{7, {0xCC}}}));
    EXPECT_EQ(Parse(Record({}, {0x07, 0x01, 0xCC, 0x01, 0x02, 0x03, 0x04, 0x09})),
              (Items{{7, {0xCC}}, {1, {0x03, 0x04}}}));
}

TEST(JobInfoParserTest, UndatedJobsGetTheTimeOfParsing) {
    FixedClockParser parser;
    // In decimal this is 25, 3, 14, 10, 20, 30, the time of FixedClockParser.
    const Bytes clock = {0x19, 0x03, 0x0E, 0x0A, 0x14, 0x1E};
    // Both records here hold an item 8; those in ItemsOfPartB have none and get no time added.
    const Bytes undated = Record({}, {0x08, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00});
    Items items = parser.Parse(undated.data(), undated.data() + undated.size());
    EXPECT_EQ(items[18], clock);
    EXPECT_EQ(items[19], clock);
    // A date of its own stays in front.
    const Bytes dated = Record({}, {0x08, 0x00, 0x12, 0x06, 24, 1, 2, 3, 4, 5});
    items = parser.Parse(dated.data(), dated.data() + dated.size());
    Bytes own = {24, 1, 2, 3, 4, 5};
    // Item 18 grows to twelve bytes, with the job's own six first, while item 19 holds the clock
    // alone.
    own.insert(own.end(), clock.begin(), clock.end());
    EXPECT_EQ(items[18], own);
    EXPECT_EQ(items[19], clock);
}

TEST(JobDateTest, CenturyOfTheCurrentYear) {
    testdb::ScopedTimeZone zone(testdb::kZoneUtc);
    struct Case {
        int currentYear;
        std::uint8_t yy;
        int year;
    };
    // The two digits join the century of the current year, even when that gives a future year such
    // as 2099 in 2025. In 2100, however, 99 means the year just past, 2099, while 98 gives 2198.
    for (const Case& c : {Case{2025, 24, 2024}, Case{2025, 99, 2099}, Case{2100, 99, 2099},
                          Case{2100, 98, 2198}, Case{2025, 0, 2000}}) {
        const std::optional<time_t> date = JobDate({c.yy, 3, 14, 10, 20, 30}, c.currentYear);
        ASSERT_TRUE(date) << c.currentYear << " " << int(c.yy);
        db::Timestamp expected;
        expected.Set(c.year, 3, 14, 10, 20, 30, 0);
        EXPECT_EQ(*date, expected.GetTime()) << c.currentYear << " " << int(c.yy);
    }
    // Five bytes are not a full date, so there is no result.
    EXPECT_FALSE(JobDate({25, 3, 14, 10, 20}, 2025));
}

TEST(JobDateTest, SummerJobsKeepTheirHour) {
    testdb::ScopedTimeZone zone(testdb::kZoneWithSummerTime);
    const std::optional<time_t> date = JobDate({25, 7, 1, 10, 20, 30}, 2025);
    ASSERT_TRUE(date);
    // The time is formatted in the same zone that it was read in, so a mistake about summer time
    // would move the hour away from 10.
    EXPECT_EQ(db::Timestamp(*date, 0).Format("%Y%m%d %H:%M:%S"), "20250701 10:20:30");
}

class GatherJobInfoTest : public ::testing::Test {
protected:
    void Records(const std::map<int, Bytes>& records) {
        // The text ends with an opening brace until the first record is added, which is how the
        // loop knows when a comma is needed.
        std::string json = R"({"cmd":"k47_jobs","records":{)";
        for (const auto& [index, record] : records) {
            if (json.back() != '{') json += ",";
            json += "\"" + std::to_string(index) + "\":\"" + snmptest::Hex(record) + "\"";
        }
        printer.sim.Command(json + "}}");
    }
    PIOErr Gather() {
        // Emptied so that a date found afterwards comes from this run.
        out.clear();
        return printer.sequence->GatherJobInfo(*printer.io, printer.info, *printer.spec, {}, out);
    }
    // (datetime, data in hex) of every accounting row, oldest first.
    testdb::Rows Stored() {
        // Column 0 is the printer id, 1 the time and 2 the data, in lower case to match
        // snmptest::Hex.
        return printer.shared.Query(
            "SELECT printer_id, datetime, lower(hex(data)) FROM accounting ORDER BY datetime");
    }

    // Declared before printer, so the zone is set before the printer is built and outlasts it.
    testdb::ScopedTimeZone zone{testdb::kZoneUtc};
    simtest::SimulatedPrinter printer{{"k47_ops"}};
    picojson::object out;
};

TEST_F(GatherJobInfoTest, EachJobIsRecordedOnce) {
    const Bytes older = DatedRecord({25, 3, 13, 8, 0, 0}, 1);
    const Bytes newer = DatedRecord({25, 3, 14, 10, 20, 30}, 2);
    Records({{5, older}, {0, newer}});
    ASSERT_EQ(Gather(), PIOErr::OK);
    EXPECT_EQ(out["date"].to_str(), "20250314 10:20:30.000");
    std::vector<Bytes> asked;
    // The walk goes from index 9 down to 0, the older job before the newer, and the empty slots
    // between do not stop it. The index is the last byte of the command.
    for (int index = 9; index >= 0; --index) {
        asked.push_back({'j', 'i', 0x03, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(index)});
    }
    EXPECT_EQ(printer.D4Commands(), asked);
    const testdb::Rows first = Stored();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(*first[0][0], simtest::SimulatedPrinter::kSerial);
    EXPECT_EQ(*first[0][2], snmptest::Hex(older));
    EXPECT_EQ(*first[1][2], snmptest::Hex(newer));

    // Run again, and with a new job since: only the new job is added.
    ASSERT_EQ(Gather(), PIOErr::OK);
    // With nothing new the date is present but empty, unlike the failed runs further down, which
    // leave it out.
    EXPECT_EQ(out["date"].to_str(), "");
    EXPECT_EQ(Stored(), first);
    const Bytes latest = DatedRecord({25, 3, 14, 11, 0, 0}, 3);
    // The newer job has moved from index 0 to 1 and must still be recognised, so a job cannot be
    // known by its index.
    Records({{5, older}, {1, newer}, {0, latest}});
    ASSERT_EQ(Gather(), PIOErr::OK);
    EXPECT_EQ(out["date"].to_str(), "20250314 11:00:00.000");
    EXPECT_EQ(Stored().size(), 3u);
}

TEST_F(GatherJobInfoTest, NothingOlderThanTheNewestStoredRecord) {
    VerrinDB::AccountingTable table;
    db::Timestamp future;
    future.Set(2030, 1, 1, 0, 0, 0, 0);
    // This row differs in content from both records but is later than they are, and that alone
    // keeps them out.
    ASSERT_TRUE(table.Insert({simtest::SimulatedPrinter::kSerial, future, {0x01}}));
    Records(
        {{3, DatedRecord({25, 3, 13, 8, 0, 0}, 1)}, {0, DatedRecord({25, 3, 14, 10, 20, 30}, 2)}});
    ASSERT_EQ(Gather(), PIOErr::OK);
    EXPECT_EQ(out["date"].to_str(), "");
    EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(GatherJobInfoTest, RefusalsAndUndatedRecords) {
    // Index 0 refused: what came before is kept, no date.
    Records({{4, DatedRecord({25, 3, 13, 8, 0, 0}, 1)}});
    EXPECT_EQ(Gather(), PIOErr::OK);
    EXPECT_EQ(out.count("date"), 0u);
    EXPECT_TRUE(printer.log.Has("GatherJobInfo", "nothing much ReplyResult NA"));
    EXPECT_EQ(Stored().size(), 1u);

    // An undated record is skipped, at index 0 it fails the operation.
    Records({{4, Record({}, {0x01, 0x01, 0x07, 0x02, 0x01, 0x00})},
             {0, Record({}, {0x12, 0x03, 1, 2, 3, 4})}});
    // The record at index 4 has no item 18, and the one at index 0 gives it three bytes where a
    // date needs six. The row counted below is left from the first run.
    EXPECT_EQ(Gather(), PIOErr::PrinterReply);
    EXPECT_EQ(out.count("date"), 0u);
    EXPECT_EQ(printer.log.MessagesOf("GatherJobInfo").size(), 3u);
    EXPECT_TRUE(printer.log.Has("GatherJobInfo", "not in date infomation."));
    EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(GatherJobInfoTest, SilentPrinterStoresNothing) {
    Records({{9, DatedRecord({25, 3, 13, 8, 0, 0}, 1)}});
    // No answer is an error, not a refusal: the operation stops after its first command, the one
    // for index 9, although a record waits there.
    printer.sim.Fault("d4", "drop");
    EXPECT_EQ(Gather(), PIOErr::PrinterReply);
    EXPECT_EQ(printer.D4Commands().size(), 1u);
    EXPECT_TRUE(printer.log.Has("GatherJobInfo", "error PIOErr::PrinterReply"));
    EXPECT_TRUE(Stored().empty());
}

}  // namespace
}  // namespace PrinterLib

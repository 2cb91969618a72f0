/*
 * Checks how the agent brings a printer's database row up to date, and two helpers that classify a
 * printer's connection and a request's cache member. The row tests run against a scratch database
 * whose triggers log writes to the printers table, so they can tell a skipped write from one that
 * stores the same values again. UpdateDatabase gets the printer's name, its reported values and an
 * interface type, and the tests then read back both the row and the number of writes.
 */
#include <gtest/gtest.h>

#include "agent/VerrinAgent.h"
#include "db/VerrinDBAccessor.h"
#include "tests/db/ManagementDatabase.h"

namespace {

using Values = PrinterLib::PrinterInfoValue;
using Facade = PrinterLib::PrinterLibFacade;

Values MakeValues(const std::string& serial, const std::string& region,
                  const std::string& address = "") {
    Values v;
    v[Values::Key] = zelko::String(serial);
    v[Values::RegionID] = zelko::String(region);
    v[Values::IPAddress] = zelko::String(address);
    return v;
}

// The printers table with a trigger that counts the agent's writes.
class PrinterRowTest : public ::testing::Test {
protected:
    PrinterRowTest() {
        // The path must be set before a test calls UpdateDatabase, which is handed no database.
        // The member shared is already built when this body runs.
        SetDBPath(shared.Path());
        // SQLite fires an update trigger for each row an UPDATE matches, even if no value differs,
        // so a needless write is counted too.
        shared.Exec(
            "CREATE TABLE writes(name TEXT);"
            "CREATE TRIGGER updated AFTER UPDATE ON printers BEGIN INSERT INTO writes "
            "VALUES (new.name); END;"
            "CREATE TRIGGER inserted AFTER INSERT ON printers BEGIN INSERT INTO writes "
            "VALUES (new.name); END;");
        shared.InsertPrinter("P", "SER1", "ZELKO VT-K4700 Series", 0, {1, 2, 3}, {0x0A}, "alias");
        // Inserting the row fired the insert trigger; clearing the table lets each test count from
        // zero.
        shared.Exec("DELETE FROM writes");
    }

    testdb::Rows Row() {
        // hex() turns the media id blob into upper-case text, so the byte 0x0A reads as "0A", the
        // form in which the region is given.
        return shared.Query(
            "SELECT printer_id, model, interface_type, option, hex(media_id), alias "
            "FROM printers WHERE name = 'P'");
    }
    std::int64_t Writes() { return shared.Count("writes"); }

    testdb::ManagementDatabase shared;
};

TEST_F(PrinterRowTest, NothingIsWrittenWhileTheRowIsUpToDate) {
    // An empty serial or region says nothing; "0A" is the stored media id.
    for (const Values& v : {MakeValues("", ""), MakeValues("SER1", ""), MakeValues("", "0A"),
                            MakeValues("SER1", "0A")}) {
        VerrinAgent::UpdateDatabase(zelko::String("P"), v, 0);
    }
    EXPECT_EQ(Writes(), 0);
}

TEST_F(PrinterRowTest, ChangesAreWrittenOnceAndTheOtherColumnsStay) {
    struct Case {
        const char* serial;
        const char* region;
        int interfaceType;
        const char* printerId;
        int storedType;
        const char* mediaId;
    };
    // The cases build on one another: an empty serial or region keeps what an earlier case stored,
    // so the second still expects SER2 and the third changes only the media id.
    const Case cases[] = {
        {"SER2", "", 0, "SER2", 0, "0A"},
        {"", "", 1, "SER2", 1, "0A"},  // the interface type alone
        {"", "1F", 1, "SER2", 1, "1F"},
        {"SER3", "0B", 2, "SER3", 2, "0B"},
    };
    std::int64_t writes = 0;
    for (const Case& c : cases) {
        VerrinAgent::UpdateDatabase(zelko::String("P"), MakeValues(c.serial, c.region),
                                    c.interfaceType);
        // Each case adds exactly one write, even the last, which changes serial, media id and
        // interface type together.
        EXPECT_EQ(Writes(), ++writes) << c.printerId;
        const testdb::Rows rows = Row();
        ASSERT_EQ(rows.size(), 1u);
        const auto text = [&rows](int column) { return rows[0][column].value_or("NULL"); };
        EXPECT_EQ(text(0), c.printerId);
        EXPECT_EQ(text(1), "ZELKO VT-K4700 Series");
        EXPECT_EQ(text(2), std::to_string(c.storedType));
        EXPECT_EQ(text(3), std::string("\x01\x02\x03"));
        EXPECT_EQ(text(4), c.mediaId);
        EXPECT_EQ(text(5), "alias") << "the management program's column stays";
    }
}

TEST_F(PrinterRowTest, TheAgentNeverCreatesARow) {
    VerrinAgent::UpdateDatabase(zelko::String("Unknown"), MakeValues("SER9", "01"), 1);
    // An UPDATE that matches no row fires no trigger, so the row count is checked as well as the
    // writes.
    EXPECT_EQ(shared.Count("printers"), 1);
    EXPECT_EQ(Writes(), 0);
}

TEST(InterfaceTypeTest, LanUnlessNeitherFlagNorAddressSaysSo) {
    struct Case {
        int flags;
        const char* address;
        int expected;
    };
    // The LAN flag or a non-empty address gives 0, even beside FlagUsb. Otherwise the result is 1,
    // or 2 when FlagNoAutoMonitoring is set with FlagUsb; no flags at all also give 1.
    const Case cases[] = {
        {Facade::FlagLan, "", 0},
        {Facade::FlagLan | Facade::FlagNoAutoMonitoring, "", 0},
        {Facade::FlagUsb, "127.0.0.5", 0},
        {Facade::FlagUsb, "", 1},
        {0, "", 1},
        {Facade::FlagUsb | Facade::FlagNoAutoMonitoring, "", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VerrinAgent::InterfaceType(c.flags, MakeValues("S", "", c.address)), c.expected)
            << c.flags << " " << c.address;
    }
}

TEST(CacheWantedTest, TruthOfTheCacheMember) {
    struct Case {
        const char* args;
        bool present;
        bool wanted;
    };
    // Truth follows JavaScript: null, false, 0 and the empty string are false, while "no", an
    // empty array and an empty object are true. A null member still counts as present.
    const Case cases[] = {
        {R"({})", false, false},
        {R"({"cache": null})", true, false},
        {R"({"cache": false})", true, false},
        {R"({"cache": true})", true, true},
        {R"({"cache": 0})", true, false},
        {R"({"cache": -0.5})", true, true},
        {R"({"cache": ""})", true, false},
        {R"({"cache": "no"})", true, true},
        {R"({"cache": []})", true, true},
        {R"({"cache": {}})", true, true},
    };
    for (const Case& c : cases) {
        picojson::value v;
        picojson::parse(v, c.args);
        // Starting from the opposite of the expected value makes the test fail if CacheWanted
        // leaves present unset.
        bool present = !c.present;
        EXPECT_EQ(VerrinAgent::CacheWanted(v.get<picojson::object>(), present), c.wanted) << c.args;
        EXPECT_EQ(present, c.present) << c.args;
    }
}

}  // namespace

/*
 * Runs whole status updates against a simulated H41 printer and checks which queries go out, what
 * is stored and what JSON comes back. A test changes the printer's answers with a JSON text, calls
 * Update and then reads the exchanges, the stored reply or the returned object. That object is
 * empty when nothing has changed, so the fixture runs one update first and the tests see only
 * their own changes. Refused and malformed answers are covered as well as good ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging/JsonKeyConstants.h"
#include "support/Base64.h"
#include "tests/families/h41/H41Printer.h"

namespace PrinterLib {
namespace {

using h41test::Bytes;
using Names = std::vector<std::string>;

class StatusUpdateH41Test : public ::testing::Test {
protected:
    // The order matters: the first update stores a reply to compare with, and Forget then clears
    // the recorded exchanges, so that a test's list starts with its own queries.
    void SetUp() override {
        p.StoreCurrentStatus();
        Update();  // the first reply of the family is stored
        p.Forget();
    }
    picojson::object Update() { return p.Update(); }

    h41test::H41Printer p;
};

TEST_F(StatusUpdateH41Test, EachCycleAsksErrorsWarningsAndCartridgesInOrder) {
    p.Change(R"({"errors": [46], "warning_info": [0, 0, 2], "cartridges": [1, 1, 2, 3, 4, 5, 6]})");
    Update();
    EXPECT_EQ(p.Exchanges(), (Names{"status", "errors", "warning", "cartridges"}));
    EXPECT_EQ(p.Stored().GetErrorCodes(), std::vector<int>{46});
    EXPECT_EQ(p.Stored().GetWarningInformation(), Bytes{2});
    EXPECT_EQ(p.Stored().GetInkCartridgeInfo(), (Bytes{1, 1, 2, 3, 4, 5, 6}));
}

// A refused status read skips the error query, but the other two still run and their answers are
// stored in the offline status.
TEST_F(StatusUpdateH41Test, FailedStatusReadStillAsksWarningsAndCartridges) {
    p.Change(R"({"status_read": "refused", "warning_info": [0, 0, 4]})");
    Update();
    EXPECT_EQ(p.Exchanges(), (Names{"status", "warning", "cartridges"}));
    EXPECT_EQ(p.Stored().GetWarningInformation(), Bytes{4});
    EXPECT_EQ(p.Stored().GetStatusText(), "Offline");
}

TEST_F(StatusUpdateH41Test, CartridgeBytesAloneAreAChange) {
    // Shows that an unchanged printer yields an empty object; without this the later non-empty
    // results would not prove that the cartridge bytes caused them.
    EXPECT_TRUE(Update().empty()) << "nothing changed";
    p.Change(R"({"cartridges": [4, 0, 1, 10, 100, 1, 2, 70, 100, 2, 3, 60, 100,
                 3, 4, 50, 100, 4, 5, 40, 100, 5, 6, 30, 100]})");
    const picojson::object status = Update();
    ASSERT_FALSE(status.empty());
    const picojson::array& inks = status.at("inkInfo").get<picojson::array>();
    ASSERT_EQ(inks.size(), 6u);
    EXPECT_EQ(inks[0].get("remain").get<double>(), 10);
    // A low-ink warning alone too.
    p.Change(R"({"warning_info": [0, 0, 1]})");
    // Warning 1 names the first cartridge, which is entry 0 of the ink list. The cartridge bytes
    // stay as they were, so the warning alone makes this update report.
    const picojson::object warned = Update();
    ASSERT_FALSE(warned.empty());
    const picojson::array& marked = warned.at("inkInfo").get<picojson::array>();
    EXPECT_TRUE(marked[0].get("state").get("low").get<bool>());
}

struct KeptCase {
    const char* name;
    const char* members;
    const char* line;  // logged under UpdatePrinterStatus
};

class RefusedQueryTest : public StatusUpdateH41Test,
                         public ::testing::WithParamInterface<KeptCase> {};

// Known warnings and cartridges are stored first, then both queries fail. The last exchange is
// still the cartridge query, so a failed warning query does not end the cycle. Only the last
// exchange is looked at because the list holds both updates.
TEST_P(RefusedQueryTest, OldBytesStay) {
    p.Change(R"({"warning_info": [0, 0, 3], "cartridges": [1, 9, 9, 9, 9, 9, 9]})");
    Update();
    p.Change(GetParam().members);
    Update();
    EXPECT_EQ(p.Exchanges().back(), "cartridges");
    EXPECT_EQ(p.Stored().GetWarningInformation(), Bytes{3});
    EXPECT_EQ(p.Stored().GetInkCartridgeInfo(), (Bytes{1, 9, 9, 9, 9, 9, 9}));
    EXPECT_TRUE(p.printer.log.Has("UpdatePrinterStatus", GetParam().line)) << p.printer.log.Text();
}

// A refusal is logged as NA with or without the answer header, an unreadable reply as FAILED. The
// stored bytes must survive all three.
INSTANTIATE_TEST_SUITE_P(
    Replies, RefusedQueryTest,
    ::testing::Values(
        KeptCase{"refused", R"({"warning_info": null, "cartridges": null})",
                 "Parse error ReplyResult NA. Request: ZXgFAAEAAABR Reply: ZXg6TkE7DA"},
        // The refusal behind the answer header is no answer either.
        KeptCase{"refusedWithHeader",
                 R"({"warning_reply": "404244432050530d0a65783a4e413b0c",
                     "cartridge_reply": "404244432050530d0a65783a4e413b0c"})",
                 "Parse error ReplyResult NA. Request: ZXgFAAEAAABR Reply: QEJEQyBQUw0KZXg6TkE7DA"},
        KeptCase{"garbage", R"({"warning_reply": "7a7a", "cartridge_reply": "7a7a"})",
                 "Parse error ReplyResult FAILED. Request: ZXgFAAEAAABQ Reply: eno"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a refusal, a good answer with nothing behind the two leading bytes replaces the stored
// warnings by an empty list.
TEST_F(StatusUpdateH41Test, WarningFieldOfTwoBytesEmptiesTheWarnings) {
    p.Change(R"({"warning_info": [0, 0, 5]})");
    Update();
    p.Change(R"({"warning_info": [0, 0]})");
    Update();
    EXPECT_TRUE(p.Stored().GetWarningInformation().empty());
}

TEST_F(StatusUpdateH41Test, ErrorCountBeyondTheCodesTakesOnlyTheCodes) {
    // d0 says 9, "d" holds two codes and the terminator.
    p.Change(R"({"error_reply": "404244432050530d0a65783a3030092e3c3b0c"})");
    Update();
    // The count of 9 is more than the four bytes left, so reading stops at the end of the reply
    // and each of the four is stored, the last two included.
    EXPECT_EQ(p.Stored().GetErrorCodes(), (std::vector<int>{0x2E, 0x3C, 0x3B, 0x0C}));
    p.Change(R"({"error_reply": null, "errors": []})");
    Update();
    EXPECT_TRUE(p.Stored().GetErrorCodes().empty());
}

// The first cartridge has remain code 0, which sets end, yet the JSON gives its remain as 1. Its
// low flag stays false because no warning names it. The ink list has six entries from the
// cartridges, while the single tank is reported in a list of its own.
TEST_F(StatusUpdateH41Test, StatusObjectOfAnH41) {
    p.Change(R"({"tanks": [115], "heater": [0, 0, 40, true], "errors": [],
                 "cartridges": [4, 0, 1, 0, 100, 1, 2, 70, 100, 2, 3, 60, 100,
                                3, 4, 50, 100, 4, 5, 40, 100, 5, 6, 30, 100]})");
    const picojson::object status = Update();
    ASSERT_FALSE(status.empty());
    const picojson::array& inks = status.at("inkInfo").get<picojson::array>();
    ASSERT_EQ(inks.size(), 6u);
    EXPECT_EQ(inks[0].serialize(),
              R"({"capacity":100,"color":1,"colorName":0,"remain":1,"state":{"cleaning":false,)"
              R"("end":true,"error":false,"initializer":false,"low":false,"low2":false,)"
              R"("nongenuine":false,"ok":false,"plain":false,"standby":false,"unknown":false,)"
              R"("unlock":false}})");
    const picojson::array& tanks = status.at("tanks").get<picojson::array>();
    ASSERT_EQ(tanks.size(), 1u);
    EXPECT_TRUE(tanks[0].get("state").get("initializer").get<bool>());
    const picojson::value& heater = status.at("heater");
    EXPECT_EQ(heater.get("unit").to_str(), "c");
    // The same state as setting 0 in the heater cases, which wins although the heater is marked as
    // heating.
    EXPECT_EQ(heater.get("heaters").get(0).get("state").to_str(), "unknown");
}

}  // namespace
}  // namespace PrinterLib

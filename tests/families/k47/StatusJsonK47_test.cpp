/*
 * Golden tests for the JSON status object that VerrinSequence builds from a K47 status reply. A
 * typical test fills a StatusReply with raw records, adds the values that arrive by setters, and
 * passes it to StatusJson, which checks and removes the reception time. The rest is compared as
 * serialized text with a golden string, in which Golden expands the shorthand for ink states.
 * Later tests narrow down to single members, and the last ones call static helpers of
 * VerrinSequence directly. Where a test needs media values, ParseMediaRecord must run after the
 * records are filled in and before the object is built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "PrinterLib/VerrinSequence.h"
#include "families/k47/StatusRulesK47.h"
#include "messaging/JsonKeyConstants.h"
#include "support/ImplementationError.h"
#include "tests/PrinterLib/StatusReplyBlock.h"
#include "tests/families/k47/K47Family.h"

namespace PrinterLib {
namespace {

using statustest::Bytes;
using statustest::Cat;
using statustest::Fill;
using statustest::InkRecord;
using statustest::JobName;
using statustest::PlaceholderJobName;
using statustest::Rec;
using statustest::Text;

// The state object with the listed members true and every other false.
picojson::value StateObject(const std::string& trueMembers) {
    // These twelve names are the full member set of a state object. A word in trueMembers that is
    // not listed here has no effect, so a new state member has to be added here as well as to the
    // golden texts.
    static const char* const kMembers[] = {"low",     "end",        "unlock",      "unknown",
                                           "error",   "cleaning",   "plain",       "low2",
                                           "standby", "nongenuine", "initializer", "ok"};
    std::vector<std::string> set;
    std::istringstream in(trueMembers);
    for (std::string word; in >> word;) set.push_back(word);
    picojson::object state;
    for (const char* member : kMembers) {
        // Every member is written, including the false ones, because the comparisons are made on
        // the complete serialized object.
        state[member] = picojson::value(std::find(set.begin(), set.end(), member) != set.end());
    }
    return picojson::value(state);
}

// Golden text in which a string "@a b" stands for the state object with
// members a and b true.
picojson::value Golden(const std::string& text) {
    picojson::value golden;
    const std::string error = picojson::parse(golden, text);
    EXPECT_EQ(error, "") << text;
    // A std::function is used because the lambda has to call itself for nested objects and arrays.
    // The empty-string test must come before the look at the first character, as names in the
    // golden texts can be "".
    std::function<void(picojson::value&)> expand = [&](picojson::value& v) {
        if (v.is<std::string>() && !v.get<std::string>().empty() &&
            v.get<std::string>()[0] == '@') {
            // "@low ok" becomes an object with low and ok true and the other ten members false.
            // Any string starting with '@' is treated this way, so golden texts cannot hold such a
            // string literally.
            v = StateObject(v.get<std::string>().substr(1));
        } else if (v.is<picojson::object>()) {
            for (auto& member : v.get<picojson::object>()) expand(member.second);
        } else if (v.is<picojson::array>()) {
            for (auto& item : v.get<picojson::array>()) expand(item);
        }
    };
    expand(golden);
    return golden;
}

// The status object of reply without its reception time, which is checked
// for its form.
picojson::value StatusJson(const StatusReply& reply, picojson::object out = {}) {
    // out is taken by value, so a caller can supply an object that already has members and still
    // keep its own copy unchanged.
    auto sequence = VerrinSequence::Create(testutil::K47Family(), "");
    EXPECT_EQ(sequence->MakeStatusJson(reply, out), PIOErr::OK);
    // If the member were missing, operator[] would insert a null here and this check would fail.
    EXPECT_TRUE(out["utc"].is<std::string>());
    EXPECT_TRUE(std::regex_match(out["utc"].to_str(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")))
        << out["utc"].to_str();
    // The time has to be the one stored in the reply, not the moment at which the JSON was built.
    EXPECT_EQ(out["utc"].to_str(), reply.GetReceivedTime().ToString());
    out.erase("utc");
    return picojson::value(out);
}

// With no body the list members are still present as empty arrays, and single values are null or
// empty objects. The path keeps its fixed type and id but has no remain or size, and eventMark is
// absent altogether.
const char* const kNoBodyGolden = R"({
  "statusRaw": -65280, "status": "Offline", "error": [], "warning": [], "info": [],
  "inkInfo": [], "tanks": [], "replacements": [], "jobName": null, "heater": {},
  "cleaningInfo": null, "noticeCleaningInfo": null,
  "inputPath": {"current": 0, "paths": [{"type": "roll", "id": 0,
                "media": {"unit": "kmf", "id": -1, "name": ""}}]},
  "printerInfo": {"PWEnabled": false}, "mechaParam": null})";

std::vector<Rec> IdleRecords() {
    // Multi-byte values are stored low byte first: 0x58, 0x02 is 600 and 0x10, 0x27 is 10000. The
    // six ink values are chosen to reach different branches: a rounded level, a level below 5, an
    // empty ink, a letter code, a level rounding up to 100, and a second letter code.
    return {
        {0x01, {4}},
        {0x02, {0}},
        {0x04, {16}},
        {0x0C, {0x58, 0x02}},
        {0x0D, {55}},
        {0x0F, InkRecord({45, 4, 0, 'g', 95, 'n'})},
        {0x19, PlaceholderJobName()},
        {0x21, {0, 0x10, 0x27}},
        {0x28, {0x08}},
        {0x2E, {0, 0, 0, 0, 0, 0, 0, 40, 38, 0x01}},
        {0x3F, {0, 0x34, 0x12, 3, 4, 0, 0x10, 0x27, 8, 0, 5, 11}},
        {0x40, Text("SN1")},
        {0x43, {80}},
        {0x57, {1, 0, 2, 0}},
    };
}

void FillIdle(StatusReply& reply) {
    // The ASSERT macros return from the current function, which is why this helper returns void
    // and why it fills a reply passed in by the caller.
    ASSERT_TRUE(Fill(reply, IdleRecords()));
    ASSERT_EQ(reply.ParseMediaRecord(), PIOErr::OK);
    picojson::value params(picojson::object{{"MediaName", picojson::value("Film")}});
    reply.SetMechaParam(params);
    // The sixth slot is 0, which adds standby to the sixth ink in the golden text.
    reply.SetInkSlotStates({1, 1, 1, 1, 1, 0});
    // Only the third counter is set; the two zeros come out as null rather than 0.
    reply.SetNoticeCleaningInfo({0, 0, 5});
}

// Warning 16 marks the first ink as low, yet it stays ok, and its 45 is shown as 50. The third ink
// holds 0: it is reported as 1 with the state end. The 0x0C record holds 600, but status 4 is not
// a cleaning status, so cleaningInfo exists with null times. The path takes its id 5 from the
// media record and its name from MediaName in the mecha parameters. The 0x57 bytes 1, 0, 2, 0 give
// home 1 and full 2.
const char* const kIdleGolden = R"({
  "statusRaw": 4, "status": "Ready", "error": [], "warning": [16], "info": [],
  "inkInfo": [
    {"color": 16, "colorName": 1, "remain": 50, "capacity": 70, "state": "@low ok"},
    {"color": 17, "colorName": 2, "remain": 1, "capacity": 70, "state": "@ok"},
    {"color": 18, "colorName": 3, "remain": 1, "capacity": 70, "state": "@end"},
    {"color": 19, "colorName": 4, "remain": 103, "capacity": 70, "state": "@plain nongenuine"},
    {"color": 20, "colorName": 5, "remain": 100, "capacity": 70, "state": "@ok"},
    {"color": 21, "colorName": 6, "remain": 110, "capacity": 70, "state": "@plain error standby"}],
  "tanks": [{"remain": 55, "state": "@ok", "name": null}],
  "replacements": [{"remain": 80, "state": "@ok", "name": "clothWiper"}],
  "jobName": null,
  "heater": {"unit": "c", "heaters": [
    {"name": null, "settingTemp": 40, "currentTemp": 38, "state": "transit"}]},
  "cleaningInfo": {"cleaning": {"totalSeconds": null, "elapsedSeconds": null}},
  "noticeCleaningInfo": {"seconds": null, "length": null, "pages": 5},
  "inputPath": {"current": 0, "paths": [{"type": "roll", "id": 0,
    "media": {"unit": "kmf", "id": 5, "name": "Film"},
    "remain": {"unit": "cm", "value": 10000},
    "size": {"unit": "0.1mm", "w": 10000}}]},
  "printerInfo": {"PWEnabled": true},
  "mechaParam": {"MediaName": "Film"},
  "eventMark": {"home": 1, "full": 2}})";

TEST(StatusJsonK47Test, ReplyWithoutBody) {
    EXPECT_EQ(StatusJson(StatusReply(StatusRulesK47())).serialize(true),
              Golden(kNoBodyGolden).serialize(true));
}

TEST(StatusJsonK47Test, IdlePrinterWithEveryRecord) {
    StatusReply reply(StatusRulesK47());
    FillIdle(reply);
    EXPECT_EQ(StatusJson(reply).serialize(true), Golden(kIdleGolden).serialize(true));
}

TEST(StatusJsonK47Test, PrintingPrinter) {
    StatusReply reply(StatusRulesK47());
    // This reply uses the other unit codes: 1 selects ft for the path remain, f for the heater and
    // 0.01inch for the width. The remain value is a single byte here, 0x64 or 100, so that field
    // may be shorter than the two bytes used in the idle reply. The width bytes 0x40, 0x06 give
    // 1600.
    ASSERT_TRUE(Fill(reply, {{0x01, {2}},
                             {0x19, JobName("Poster")},
                             {0x21, {1, 0x64}},
                             {0x2E, {1, 0, 0, 0, 0, 0, 0, 104, 104, 0}},
                             {0x3F, {0, 0, 0, 0, 0, 1, 0x40, 0x06, 0, 0, 2, 0}}}));
    ASSERT_EQ(reply.ParseMediaRecord(), PIOErr::OK);
    // The media name is empty because no mecha parameters were set, although the bank, 2, is
    // known.
    const char* golden = R"({
      "statusRaw": 2, "status": "Printing", "error": [], "warning": [], "info": [],
      "inkInfo": [], "tanks": [], "replacements": [], "jobName": "Poster",
      "heater": {"unit": "f", "heaters": [
        {"name": null, "settingTemp": 104, "currentTemp": 104, "state": "ok"}]},
      "cleaningInfo": null, "noticeCleaningInfo": null,
      "inputPath": {"current": 0, "paths": [{"type": "roll", "id": 0,
        "media": {"unit": "kmf", "id": 2, "name": ""},
        "remain": {"unit": "ft", "value": 100},
        "size": {"unit": "0.01inch", "w": 1600}}]},
      "printerInfo": {"PWEnabled": false}, "mechaParam": null})";
    EXPECT_EQ(StatusJson(reply).serialize(true), Golden(golden).serialize(true));
}

TEST(StatusJsonK47Test, PrinterInError) {
    StatusReply reply(StatusRulesK47());
    // The warning record is placed last, and its codes must still affect the tank and replacement
    // states, so the result may not depend on record order.
    ASSERT_TRUE(Fill(reply, {{0x01, {0}},
                             {0x0D, {3}},
                             {0x0F, InkRecord({'n', 'i', 50, 's', 'r', 'w'})},
                             {0x2E, {0, 0, 0, 0, 0, 0, 0, 1, 25, 1}},
                             {0x43, {'i'}},
                             {0x04, {34, 72}}}));
    // Error 26 together with status 0 turns 'n' into unlock instead of error and adds unlock to
    // the unknown state of 'i'. The codes 's', 'r' and 'w' are not changed by it.
    reply.SetErrorCodes({26});
    // Letter codes are reported by their character value without rounding, such as 110 for 'n' and
    // 105 for 'i'. The heater is off because its setting is 1, even though the last byte of its
    // record is 1.
    const char* golden = R"({
      "statusRaw": 0, "status": "Error", "error": [26], "warning": [34, 72], "info": [],
      "inkInfo": [
        {"color": 16, "colorName": 1, "remain": 110, "capacity": 70, "state": "@plain unlock"},
        {"color": 17, "colorName": 2, "remain": 105, "capacity": 70,
         "state": "@plain unknown unlock"},
        {"color": 18, "colorName": 3, "remain": 50, "capacity": 70, "state": "@ok"},
        {"color": 19, "colorName": 4, "remain": 115, "capacity": 70, "state": "@plain initializer"},
        {"color": 20, "colorName": 5, "remain": 114, "capacity": 70, "state": "@plain error"},
        {"color": 21, "colorName": 6, "remain": 119, "capacity": 70, "state": "@plain error"}],
      "tanks": [{"remain": 3, "state": "@low ok", "name": null}],
      "replacements": [{"remain": 105, "state": "@low unknown", "name": "clothWiper"}],
      "jobName": null,
      "heater": {"unit": "c", "heaters": [
        {"name": null, "settingTemp": 1, "currentTemp": 25, "state": "off"}]},
      "cleaningInfo": null, "noticeCleaningInfo": null,
      "inputPath": {"current": 0, "paths": [{"type": "roll", "id": 0,
        "media": {"unit": "kmf", "id": -1, "name": ""}}]},
      "printerInfo": {"PWEnabled": false}, "mechaParam": null})";
    EXPECT_EQ(StatusJson(reply).serialize(true), Golden(golden).serialize(true));
}

TEST(StatusJsonK47Test, OfflineAndBusyCopiesOfTheLastStatus) {
    StatusReply old(StatusRulesK47());
    FillIdle(old);
    // The casts give both list elements the type int, which the braced list needs to deduce one
    // element type.
    for (int code : {static_cast<int>(STATUS_CODE_Offline), static_cast<int>(STATUS_CODE_Busy)}) {
        SCOPED_TRACE(code);
        // A new copy is made for each code, so nothing carries over from the previous pass.
        StatusReply copy(StatusRulesK47());
        ASSERT_TRUE(copy.SetAsCopy(old, code));
        // Starting from the idle golden text means that whatever is not changed below must survive
        // the copy. That includes the standby state of the sixth ink and the media name, which
        // came from setters and not from records.
        picojson::value expected = Golden(kIdleGolden);
        picojson::object& o = expected.get<picojson::object>();
        // The copy reports the old records, no code, the copy's own text
        // and no bank or counters of its own.
        o["statusRaw"] = picojson::value(-65280.0);
        // Both codes give the same statusRaw, so the text is what tells the two copies apart.
        o["status"] = picojson::value(code == STATUS_CODE_Busy ? "Operating" : "Offline");
        o["noticeCleaningInfo"] = picojson::value();
        picojson::object& path = o["inputPath"]
                                     .get<picojson::object>()["paths"]
                                     .get<picojson::array>()[0]
                                     .get<picojson::object>();
        // The bank and width come from ParseMediaRecord, which is not called on the copy. The id
        // therefore falls back to -1 and size disappears, while remain stays because it is read
        // from the copied 0x21 record.
        path["media"].get<picojson::object>()["id"] = picojson::value(-1.0);
        path.erase("size");
        EXPECT_EQ(StatusJson(copy).serialize(true), expected.serialize(true));
    }
}

TEST(StatusJsonK47Test, TruncatedRecordsAreReportedAsMissing) {
    StatusReply reply(StatusRulesK47());
    // Each record after the first is too short for its reader: 11 of 12 media bytes, 9 of 10
    // heater bytes, 3 of 4 event mark bytes, and an ink record whose entry size is 4 with only
    // three bytes behind it.
    Bytes body = statustest::Body({
        {0x01, {4}},
        {0x0C, {0x58}},
        {0x0F, {4, 1, 2, 3}},
        {0x19, {0, 0}},
        {0x21, {1}},
        {0x2E, {0, 0, 0, 0, 0, 0, 0, 40, 38}},
        {0x3F, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0x43, {}},
        {0x57, {1, 0, 2}},
    });
    // The last record claims more bytes than the block holds.
    body.insert(body.end(), {0x0D, 0x04, 0x10});
    const Bytes block = statustest::Block(body);
    // The block as a whole is accepted, since one bad record must not cost the reader the intact
    // ones. Status 4 still comes through as Ready.
    ASSERT_TRUE(reply.SetReply(block.data(), static_cast<int>(block.size()), 0));
    EXPECT_EQ(reply.ParseMediaRecord(), PIOErr::PrinterReply);
    // Apart from the status itself this matches the reply without a body, so a short record leads
    // to the same output as an absent one.
    const char* golden = R"({
      "statusRaw": 4, "status": "Ready", "error": [], "warning": [], "info": [],
      "inkInfo": [], "tanks": [], "replacements": [], "jobName": null, "heater": {},
      "cleaningInfo": null, "noticeCleaningInfo": null,
      "inputPath": {"current": 0, "paths": [{"type": "roll", "id": 0,
        "media": {"unit": "kmf", "id": -1, "name": ""}}]},
      "printerInfo": {"PWEnabled": false}, "mechaParam": null})";
    EXPECT_EQ(StatusJson(reply).serialize(true), Golden(golden).serialize(true));
}

TEST(StatusJsonK47Test, CleaningTimesOnlyWhileCleaning) {
    struct Case {
        int code;
        int cleaningTime;
        int aux;
        const char* cleaningInfo;
    };
    // Times appear only for status 7 and 15 with a nonzero total. In the last case the elapsed
    // time is 42, but with a total of 0 both members are null; the object itself exists because
    // other values are nonzero.
    const std::vector<Case> cases = {
        {7, 600, 0, R"({"cleaning": {"totalSeconds": 600, "elapsedSeconds": 42}})"},
        {15, 600, 0, R"({"cleaning": {"totalSeconds": 600, "elapsedSeconds": 42}})"},
        {4, 600, 0, R"({"cleaning": {"totalSeconds": null, "elapsedSeconds": null}})"},
        {7, 0, 3, R"({"cleaning": {"totalSeconds": null, "elapsedSeconds": null}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        StatusReply reply(StatusRulesK47());
        std::vector<Rec> records = {{0x01, {static_cast<uint8_t>(c.code)}}};
        // A zero time leaves the record out entirely. For 600 the two bytes are 0x58 and 0x02, low
        // byte first.
        if (c.cleaningTime) {
            records.push_back({0x0C,
                               {static_cast<uint8_t>(c.cleaningTime & 0xff),
                                static_cast<uint8_t>(c.cleaningTime >> 8)}});
        }
        ASSERT_TRUE(Fill(reply, records));
        reply.SetCleaningElapsed(42);
        reply.SetCleaningAux(c.aux);
        const picojson::value status = StatusJson(reply);
        EXPECT_EQ(status.get("cleaningInfo").serialize(), Golden(c.cleaningInfo).serialize());
    }
    // Nothing to report: all three values 0.
    StatusReply idle(StatusRulesK47());
    // Neither setter is called here, so even the cleaning status 7 yields null instead of an
    // object with null times.
    ASSERT_TRUE(Fill(idle, {{0x01, {7}}}));
    EXPECT_TRUE(StatusJson(idle).get("cleaningInfo").is<picojson::null>());
}

TEST(StatusJsonK47Test, InkRemainRounding) {
    struct Case {
        int remain;
        int reported;
    };
    // Levels up to 100 are rounded to the nearest ten with halves going up: 14 gives 10 and 15
    // gives 20. A result of 0 is raised to 1, which is why 0 and 4 both give 1. Values from 101 up
    // pass through unchanged, because that range holds the letter codes.
    const std::vector<Case> cases = {{4, 1},   {5, 10},  {0, 1},     {95, 100},  {100, 100},
                                     {14, 10}, {15, 20}, {101, 101}, {110, 110}, {255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remain);
        StatusReply reply(StatusRulesK47());
        ASSERT_TRUE(Fill(reply, {{0x01, {4}}, {0x0F, InkRecord({c.remain, 0, 0, 0, 0, 0})}}));
        const picojson::value status = StatusJson(reply);
        const picojson::array& inks = status.get("inkInfo").get<picojson::array>();
        ASSERT_EQ(inks.size(), 6u);
        // picojson stores numbers as double, so the value is read as one and compared with the
        // int.
        EXPECT_EQ(inks[0].get("remain").get<double>(), c.reported);
    }
}

TEST(StatusJsonK47Test, PathRemainUnitsAndMembersLeftUnset) {
    struct Case {
        uint8_t unit;
        const char* remain;
    };
    // An unknown unit code leaves an empty remain object in place; the member itself is not
    // dropped as it is when the record is missing.
    const std::vector<Case> cases = {{0, R"({"unit": "cm", "value": 7})"},
                                     {1, R"({"unit": "ft", "value": 7})"},
                                     {2, R"({"unit": "count", "value": 7})"},
                                     {3, "{}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.unit));
        StatusReply reply(StatusRulesK47());
        ASSERT_TRUE(Fill(reply, {{0x21, {c.unit, 7}}}));
        const picojson::value status = StatusJson(reply);
        // This refers into status, which therefore has to stay alive as a named value for the
        // comparison below.
        const picojson::value& path = status.get("inputPath").get("paths").get(0);
        EXPECT_EQ(path.get("remain").serialize(), Golden(c.remain).serialize());
    }
    // Members it does not set keep what the object held; others are replaced.
    picojson::object before = {{"eventMark", picojson::value("kept")},
                               {"status", picojson::value("replaced")},
                               {"extra", picojson::value(1.0)}};
    const picojson::value status = StatusJson(StatusReply(StatusRulesK47()), before);
    // eventMark is kept because this reply has no 0x57 record. A caller that reuses one object
    // across replies therefore still sees the earlier mark.
    EXPECT_EQ(status.get("eventMark").to_str(), "kept");
    EXPECT_EQ(status.get("status").to_str(), "Offline");
    EXPECT_EQ(status.get("extra").get<double>(), 1.0);
}

TEST(StatusJsonK47Test, NoticeCleaningCounters) {
    StatusReply reply(StatusRulesK47());
    // 4000000000 is above the largest signed 32-bit value, 2147483647, so a signed conversion on
    // the way to JSON would show up as a negative number. The reply has no body, which does not
    // stop the counters from being reported.
    reply.SetNoticeCleaningInfo({4000000000u, 0, 12});
    EXPECT_EQ(StatusJson(reply).get("noticeCleaningInfo").serialize(),
              Golden(R"({"seconds": 4000000000, "length": null, "pages": 12})").serialize());
}

TEST(StatusJsonK47Test, InkStateObject) {
    struct Case {
        uint64_t word;
        const char* members;
    };
    // ok is derived and has no flag of its own. Low, Low2, Plain, Cleaning and Standby leave it
    // true, while End, Unlock, Unknown, Error, Initializer and Nongenuine each clear it. The word
    // 0x7FF sets all eleven flag bits at once.
    const std::vector<Case> cases = {
        {0, "ok"},
        {InkStateFlags::Low | InkStateFlags::Plain, "low plain ok"},
        {InkStateFlags::Standby | InkStateFlags::Nongenuine, "standby nongenuine"},
        {InkStateFlags::Cleaning | InkStateFlags::Low2 | InkStateFlags::Standby,
         "cleaning low2 standby ok"},
        {InkStateFlags::End, "end"},
        {InkStateFlags::Unlock, "unlock"},
        {InkStateFlags::Unknown, "unknown"},
        {InkStateFlags::Error, "error"},
        {InkStateFlags::Initializer, "initializer"},
        {0x7FF, "low end unlock unknown error cleaning plain low2 standby nongenuine initializer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        EXPECT_EQ(picojson::value(VerrinSequence::MakeInkStateObject(c.word)).serialize(),
                  StateObject(c.members).serialize());
    }
}

TEST(StatusJsonK47Test, StatusArrayGoesUnderTheRecordsKey) {
    picojson::object out;
    VerrinSequence::SetStatusArray(out, 0x0F, picojson::array{picojson::value(1.0)});
    VerrinSequence::SetStatusArray(out, 0x43, picojson::array{});
    // An empty array is stored as [] and not skipped. The keys come out sorted, since a picojson
    // object is a std::map.
    EXPECT_EQ(picojson::value(out).serialize(), R"({"inkInfo":[1],"replacements":[]})");
    // A record id without an array key is a programming error and throws, so nothing is stored
    // under a made-up name.
    EXPECT_THROW(VerrinSequence::SetStatusArray(out, 0x03, picojson::array{}),
                 zelko::implementation_error);
}

TEST(StatusJsonK47Test, PreferredRecordOfFifteen) {
    // Builds one lead byte followed by records of 15 bytes, with bytes 0 and 10 of each record set
    // and the others 0. The result of the search is an offset counted after the lead byte, so the
    // second record is 15.
    auto records = [](std::vector<std::pair<uint8_t, uint8_t>> byte0And10) {
        Bytes v = {0xAA};
        for (auto [b0, b10] : byte0And10) {
            Bytes r(15, 0);
            r[0] = b0;
            r[10] = b10;
            v.insert(v.end(), r.begin(), r.end());
        }
        return v;
    };
    // Two records qualify equally, and the earlier one wins: 15, not 30.
    EXPECT_EQ(VerrinSequence::FindPreferredRecord15(records({{2, 2}, {0, 1}, {0, 1}})), 15);
    // Byte 10 is the same in both records, so byte 0 decides and 3 is preferred to 1. In the next
    // check a record with 1 and 2 is still preferred to one with zeros.
    EXPECT_EQ(VerrinSequence::FindPreferredRecord15(records({{1, 2}, {3, 2}})), 15);
    EXPECT_EQ(VerrinSequence::FindPreferredRecord15(records({{0, 0}, {1, 2}})), 15);
    // With no preferred record the result is 0, which is also the offset of the first record.
    EXPECT_EQ(VerrinSequence::FindPreferredRecord15(records({{0, 0}, {0, 0}})), 0);
    // Step scan: byte position+1 is 3.
    Bytes scan = records({{0, 0}, {3, 0}});
    EXPECT_EQ(VerrinSequence::FindPreferredRecord15(scan), 15);
    // The 3 lies at index 3, which is not the start of a record, so the step of 15 passes over it.
    EXPECT_EQ(VerrinSequence::FindPreferredRecord15({0xAA, 0, 0, 3}), 0);
    EXPECT_EQ(VerrinSequence::FindPreferredRecord15({0xAA, 3}), 0);
    // A partial record is never examined for its preference.
    Bytes partial = records({{0, 0}});
    // These 11 bytes reach just far enough to hold byte 10 with the value 1, which would win in a
    // full record. The record needs all 15 bytes to count.
    partial.insert(partial.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(VerrinSequence::FindPreferredRecord15(partial), 0);
    EXPECT_EQ(VerrinSequence::FindPreferredRecord15({0xAA}), 0);
    EXPECT_EQ(VerrinSequence::FindPreferredRecord15({}), 0);
}

TEST(StatusJsonK47Test, PreferredRecordOfSixteen) {
    auto records = [](std::vector<std::pair<uint8_t, uint8_t>> byte10And15) {
        Bytes v = {0xAA};
        for (auto [b10, b15] : byte10And15) {
            // The filler is 9 and not 0, because 0 has a meaning in the bytes examined, as the
            // scan below shows.
            Bytes r(16, 9);
            r[10] = b10;
            r[15] = b15;
            v.insert(v.end(), r.begin(), r.end());
        }
        return v;
    };
    // The four checks form a chain for bytes 10 and 15: a 1 in byte 10 beats 2 with 1, that beats
    // 2 with 0, that beats 0 with 1, and that beats bytes without meaning. The better record is
    // second each time, so a search that just returned the first would fail.
    EXPECT_EQ(VerrinSequence::FindPreferredRecord16(records({{2, 1}, {1, 9}})), 16);
    EXPECT_EQ(VerrinSequence::FindPreferredRecord16(records({{2, 0}, {2, 1}})), 16);
    EXPECT_EQ(VerrinSequence::FindPreferredRecord16(records({{0, 1}, {2, 0}})), 16);
    EXPECT_EQ(VerrinSequence::FindPreferredRecord16(records({{9, 9}, {0, 1}})), 16);
    EXPECT_EQ(VerrinSequence::FindPreferredRecord16(records({{9, 9}, {9, 9}})), 0);
    // One lead byte and two records of 16 bytes make 33. At offset 16 the step test looks at
    // indexes 17 and 18 and needs the pair 3 and 0, where the search for 15-byte records needs the
    // 3 alone.
    Bytes scan(33, 9);
    scan[17] = 3;
    scan[18] = 0;
    EXPECT_EQ(VerrinSequence::FindPreferredRecord16(scan), 16);
    // The second byte of the step test would lie past the end.
    EXPECT_EQ(VerrinSequence::FindPreferredRecord16({0xAA, 3}), 0);
    EXPECT_EQ(VerrinSequence::FindPreferredRecord16({}), 0);
}

}  // namespace
}  // namespace PrinterLib

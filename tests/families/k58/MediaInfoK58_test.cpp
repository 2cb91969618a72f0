/*
 * Checks how media banks and base media defaults are read from a simulated printer into the output
 * object and the cache. A gathering asks for the media list first; only if banks changed does it
 * go on to the device ID and then two reads for each changed bank. Defaults have their own command
 * and can be served from a cache. The tests compare the recorded D4 commands, the decoded values
 * and the log, and they clear the record between runs to see what a repeat costs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "families/k58/ModelNames.h"
#include "messaging/JsonKeyConstants.h"
#include "support/Base64.h"
#include "support/MakeString.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The same layout as BankRead with bank 0 and kind 0x5D. The 08 00 counts the eight bytes after
// it.
const Bytes kMediaList = {'e', 'x', 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x5D};
const Bytes kDeviceId = {'d', 'i', 0x01, 0x00, 0x01};

// Kinds 0x00 and 0x80 are the two reads made for each bank, in that order.
Bytes BankRead(std::uint8_t bank, std::uint8_t kind) {
    return {'e', 'x', 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1B, 0x00, bank, kind};
}

// Picks the simulator modules by the model the printer is to identify as; the K63 needs one module
// more.
std::vector<std::string> Modules(const std::string& model) {
    if (model == ModelNameK63) return {"k58_printer", "k58_k63", "k58_media"};
    return {"k58_printer", "k58_media"};
}

// A simulated K58 (or K63) with its media banks (tests/sim/k58_media.py),
// stored as model and identifying itself as identifiedAs in its device ID.
class K58MediaPrinter : public simtest::SimulatedPrinter {
public:
    // The usual case, in which the stored model and the device ID agree.
    explicit K58MediaPrinter(const std::string& model = ModelNameK58)
        : K58MediaPrinter(model, model) {}
    // The modules follow `identifiedAs` while the base class stores `model`, so a test can make
    // the two disagree.
    K58MediaPrinter(const std::string& model, const std::string& identifiedAs)
        : SimulatedPrinter(Modules(identifiedAs), model) {
        StoreStatus(simtest::StatusBlock(simtest::kIdle));
    }
    picojson::object Command(const std::string& json) { return sim.Command(json); }
    // The status stored by the constructor is what GetStatusReply hands on here, so it has to be
    // in place before a gathering.
    PIOErr Gather(picojson::object& out) {
        return sequence->GatherMediaInfo(*io, info.GetStatusReply().get(), info, *spec, out);
    }
    // Wraps the numbers as the "baseMedia" array of a request. This goes straight to the reading
    // operation; the cached route is GetDefaultMediaInfoCache.
    PIOErr GatherDefaults(const picojson::array& numbers, picojson::object& out) {
        return sequence->GatherDefaultMediaInfo(*io, info, *spec,
                                                {{"baseMedia", picojson::value(numbers)}}, out);
    }
    // Returns a copy, with banks keyed by their number as decimal text, such as "3". Call it again
    // after a gathering to see new values.
    picojson::object Cache() const { return info.GetObject(JsonKey::mediaParam); }
};

TEST(MediaInfoK58Test, FirstGatheringReadsEveryBankThenOnlyTheChangedOnes) {
    K58MediaPrinter printer;
    picojson::object out;
    ASSERT_EQ(printer.Gather(out), PIOErr::OK);
    const std::vector<Bytes> first = printer.D4Commands();
    // One media list, one device ID and two reads for each of 50 banks make 102. The reads of bank
    // n are therefore at 2n and 2n + 1, which puts the last read of bank 50 at index 101.
    ASSERT_EQ(first.size(), 102u);
    EXPECT_EQ(first[0], kMediaList);
    EXPECT_EQ(first[1], kDeviceId);
    EXPECT_EQ(first[2], BankRead(1, 0x00));
    EXPECT_EQ(first[3], BankRead(1, 0x80));
    EXPECT_EQ(first[101], BankRead(50, 0x80));
    EXPECT_EQ(out.at("media").get<picojson::array>().size(), 50u);

    const picojson::value bank3 = printer.Cache().at("3");
    // The first and last numbered values differ, so a shifted or shortened record would be
    // noticed.
    EXPECT_EQ(bank3.get("DryTime01").get<double>(), 3);
    EXPECT_EQ(bank3.get("DryTime11").get<double>(), 13);
    EXPECT_EQ(bank3.get("HeaterTemperature11").get<double>(), 40);
    EXPECT_EQ(bank3.get("MediaName").get<std::string>(), "K58 bank 03");
    EXPECT_EQ(bank3.get("MediaID").get<double>(), 0x58003);
    EXPECT_EQ(bank3.get("No").get<double>(), 3);
    EXPECT_TRUE(bank3.get("MediaTable").is<std::string>());

    // Drops the recorded commands, so that the next comparison sees the second gathering alone.
    printer.sim.Command(R"({"cmd":"clear"})");
    picojson::object again;
    ASSERT_EQ(printer.Gather(again), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(), std::vector<Bytes>{kMediaList});
    // Only banks read in this run are put in the output, so an unchanged printer gives an empty
    // object although the cache is full.
    EXPECT_TRUE(again.empty());

    // Changes one item of one bank. The next run reads both parts of bank 7 and asks for the
    // device ID again, since that ID decides how many numbered values a bank has.
    printer.Command(R"({"cmd":"k58_media_bank","bank":7,"items":{"46":"33"}})");
    printer.sim.Command(R"({"cmd":"clear"})");
    ASSERT_EQ(printer.Gather(again), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(),
              (std::vector<Bytes>{kMediaList, kDeviceId, BankRead(7, 0x00), BankRead(7, 0x80)}));
    // Item 46 of the bank is this member, and the text "33" set above is hexadecimal.
    EXPECT_EQ(printer.Cache().at("7").get("AdjustLimitTemperature").get<double>(), 0x33);
}

TEST(MediaInfoK58Test, K63BanksHoldNineNumberedValues) {
    K58MediaPrinter printer(ModelNameK63);
    picojson::object out;
    ASSERT_EQ(printer.Gather(out), PIOErr::OK);
    const picojson::value bank = printer.Cache().at("2");
    // The ninth value present and the tenth absent fix the count at exactly nine.
    EXPECT_EQ(bank.get("WindingUpTension09").get<double>(), 9);
    EXPECT_FALSE(bank.contains("WindingUpTension10"));
    EXPECT_FALSE(bank.contains("DryTime10"));
}

// One way to spoil the printer's data: `command` is the simulator command, sent before the
// gathering.
struct BadListCase {
    const char* name;
    const char* command;
};

class MediaInfoK58FailureTest : public ::testing::TestWithParam<BadListCase> {};

// Printer data that does not fit: nothing is cached, the next run reads
// the same banks again.
TEST_P(MediaInfoK58FailureTest, NothingIsCached) {
    K58MediaPrinter printer;
    printer.Command(GetParam().command);
    picojson::object out;
    EXPECT_EQ(printer.Gather(out), PIOErr::PrinterReply);
    // The output stays empty as well, even when the failure comes after other banks were read.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(printer.Cache().empty());
    // The change record must stay empty along with the cache, so that the next run still finds
    // these banks changed.
    EXPECT_TRUE(printer.info.GetArray(JsonKey::media_changed_info).empty());
}

// The short values miss their size by one: the list covers 49 of 50 banks, item 04 has ten bytes
// where the K58 takes eleven, and item 24 has three where the media ID takes four. The last case
// refuses a backup read, the second of a bank's two reads.
INSTANTIATE_TEST_SUITE_P(
    PrinterData, MediaInfoK58FailureTest,
    ::testing::Values(
        BadListCase{"shortList", R"({"cmd":"k58_media_list","length":49})"},
        BadListCase{"missingItem", R"({"cmd":"k58_media_bank","bank":3,"remove":["46"]})"},
        BadListCase{"numberedItemTooShort",
                    R"({"cmd":"k58_media_bank","bank":4,"items":{"04":"01020304050607080910"}})"},
        BadListCase{"mediaIdTooShort",
                    R"({"cmd":"k58_media_bank","bank":5,"items":{"24":"010203"}})"},
        BadListCase{"otherBank",
                    R"({"cmd":"k58_media_fault","op":"read_parameters","kind":"wrong_bank"})"},
        BadListCase{"refusedBank",
                    R"({"cmd":"k58_media_fault","op":"read_backup","kind":"na","skip":9})"}),
    [](const ::testing::TestParamInfo<BadListCase>& info) { return info.param.name; });

// `function` is the name the message is logged under and `line` its whole text. `line` is a
// std::string because the lines for unknown replies are put together at run time.
struct LogCase {
    const char* name;
    const char* op;    // the media command that fails
    const char* kind;  // how it fails; null: the printer refuses it by itself
    const char* function;
    std::string line;
};

// Lets GoogleTest show the case name in its output instead of the raw bytes of the struct.
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class MediaInfoK58LogTest : public ::testing::TestWithParam<LogCase> {};

// A refusal is logged with its result alone; a reply of no form of the media
// list or a bank's parameters with its bytes too, never the request's.
TEST_P(MediaInfoK58LogTest, RefusedOrUnknownReplyIsLoggedByItsForm) {
    const LogCase& c = GetParam();
    K58MediaPrinter printer;
    // Without a kind no fault is set, and the refusal has to come from the request itself.
    if (c.kind) {
        printer.Command(std::string(R"({"cmd":"k58_media_fault","op":")") + c.op + R"(","kind":")" +
                        c.kind + "\"}");
    }
    picojson::object out;
    // The printer refuses the defaults of a base medium it does not have.
    const picojson::value medium(c.kind ? 1.0 : 9.0);
    // Picks the operation that sends the failing command: defaults have their own, while the list,
    // parameter and backup reads all belong to a gathering.
    const PIOErr rc = std::string(c.op) == "default_media" ? printer.GatherDefaults({medium}, out)
                                                           : printer.Gather(out);
    EXPECT_EQ(rc, PIOErr::PrinterReply);
    // Compares the whole list of messages, so a second line from the same function would fail too.
    EXPECT_EQ(printer.log.MessagesOf(c.function), std::vector<std::string>{c.line})
        << printer.log.Text();
}

// The reply of no known form the simulator gives.
const Bytes kUnknownReply = {'x', 'x', '?', ';', 0x0C};
// Has to follow kUnknownReply, because objects at namespace scope in one file are initialized in
// the order of their definitions.
const std::string kUnknownReplyLine =
    "Parse error ReplyResult FAILED. Reply: " + Base64Encode(kUnknownReply, 0, nullptr, false);

// Pairs each command with a refusal and an unknown reply. Backup reads log "error" without
// "Parse", and an unknown reply to a backup or defaults read is logged without its bytes.
INSTANTIATE_TEST_SUITE_P(
    Forms, MediaInfoK58LogTest,
    ::testing::Values(
        LogCase{"listRefused", "media_info", "na", "GatherMediaInfo", "Parse error ReplyResult NA"},
        LogCase{"listUnknown", "media_info", "malformed", "GatherMediaInfo", kUnknownReplyLine},
        LogCase{"parametersRefused", "read_parameters", "na", "GatherChangedMediaInfo",
                "Parse error ReplyResult NA"},
        LogCase{"parametersUnknown", "read_parameters", "malformed", "GatherChangedMediaInfo",
                kUnknownReplyLine},
        LogCase{"backupRefused", "read_backup", "na", "GatherChangedMediaInfo",
                "error ReplyResult NA"},
        LogCase{"backupUnknown", "read_backup", "malformed", "GatherChangedMediaInfo",
                "error ReplyResult FAILED"},
        LogCase{"defaultsRefused", "default_media", nullptr, "GatherDefaultMediaInfo",
                "Parse error ReplyResult NA"},
        LogCase{"defaultsUnknown", "default_media", "malformed", "GatherDefaultMediaInfo",
                "Parse error ReplyResult FAILED"}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return info.param.name; });

// A printer whose stored model and device ID name different models, with the count of numbered
// values expected from each kind of read.
struct DisagreeCase {
    const char* name;
    const char* stored;        // the stored model
    const char* identifiedAs;  // the model the device ID describes
    int bankValues;            // numbered values of a bank read
    int defaultValues;         // numbered values of a defaults read
};

void PrintTo(const DisagreeCase& c, std::ostream* os) { *os << c.name; }

class MediaInfoK58DisagreeTest : public ::testing::TestWithParam<DisagreeCase> {};

// A numbered key: prefix and two decimal digits.
std::string Numbered(const std::string& prefix, int n) {
    return prefix + (n < 10 ? "0" : "") + std::to_string(n);
}

// Bank reads follow the device ID, default reads the stored model.
TEST_P(MediaInfoK58DisagreeTest, EachReadTakesItsOwnModel) {
    const DisagreeCase& c = GetParam();
    K58MediaPrinter printer(c.stored, c.identifiedAs);
    // Base medium 1 answers with as many values 1, 2, ... in each numbered
    // record as the stored model's defaults command takes.
    std::string values;
    // Adds two hex digits for each value, so nine values give "01" to "09" in a row.
    for (int n = 1; n <= c.defaultValues; ++n) values += snmptest::Hex({std::uint8_t(n)});
    // Items 04, 0C and 13 are the three numbered records, checked below as DryTime,
    // HeaterTemperature and WindingUpTension.
    printer.Command(R"({"cmd":"k58_media_default","number":1,"items":{"04":")" + values +
                    R"(","0C":")" + values + R"(","13":")" + values + "\"}}");

    picojson::object out;
    ASSERT_EQ(printer.Gather(out), PIOErr::OK) << printer.log.Text();
    const picojson::value bank = printer.Cache().at("3");
    picojson::object defaults;
    ASSERT_EQ(printer.GatherDefaults({picojson::value(1.0)}, defaults), PIOErr::OK)
        << printer.log.Text();
    const picojson::value medium = defaults.at("1");
    for (const char* prefix : {"DryTime", "HeaterTemperature", "WindingUpTension"}) {
        // The last key present and the next one absent prove the exact count without listing the
        // keys between.
        EXPECT_TRUE(bank.contains(Numbered(prefix, c.bankValues))) << prefix;
        EXPECT_FALSE(bank.contains(Numbered(prefix, c.bankValues + 1))) << prefix;
        ASSERT_TRUE(medium.contains(Numbered(prefix, c.defaultValues))) << medium.serialize();
        // Value n was set to n, so the last one equals the count; a shifted record would give
        // another number.
        EXPECT_EQ(medium.get(Numbered(prefix, c.defaultValues)).get<double>(), c.defaultValues);
        EXPECT_FALSE(medium.contains(Numbered(prefix, c.defaultValues + 1))) << prefix;
    }
}

// The two cases mirror each other, so neither source of the model can stand in for the other: a
// stored K63 identified as K58 has eleven bank values and nine default ones.
INSTANTIATE_TEST_SUITE_P(
    Models, MediaInfoK58DisagreeTest,
    ::testing::Values(DisagreeCase{"storedK63", ModelNameK63, ModelNameK58, 11, 9},
                      DisagreeCase{"storedK58", ModelNameK58, ModelNameK63, 9, 11}),
    [](const ::testing::TestParamInfo<DisagreeCase>& info) { return info.param.name; });

// A device ID that names no model of the family: the banks are read by the
// family's other traits, with nine values, whatever the stored model.
TEST(MediaInfoK58Test, UnknownDeviceIdReadsNineValues) {
    // The stored K58 would call for eleven values, so finding nine shows that the stored model is
    // not used as a substitute.
    K58MediaPrinter printer(ModelNameK58, ModelNameK63);
    printer.Command(R"({"cmd":"k58_identify","model":"VT-X1000 Series"})");
    picojson::object out;
    ASSERT_EQ(printer.Gather(out), PIOErr::OK) << printer.log.Text();
    // The ID is still asked for, right after the list; it is the model named in the answer that is
    // unknown.
    EXPECT_EQ(printer.D4Commands()[1], kDeviceId);
    const picojson::value bank = printer.Cache().at("3");
    for (const char* prefix : {"DryTime", "HeaterTemperature", "WindingUpTension"}) {
        EXPECT_TRUE(bank.contains(Numbered(prefix, 9))) << prefix;
        EXPECT_FALSE(bank.contains(Numbered(prefix, 10))) << prefix;
    }
}

TEST(MediaInfoK58Test, DeviceIdFailureEndsTheRead) {
    K58MediaPrinter printer;
    // Drops D4 traffic partway through the gathering. The test leaves the error code open and asks
    // only for a failure with nothing cached.
    printer.sim.Fault("d4", "drop", 0, -1, 2);
    picojson::object out;
    EXPECT_NE(printer.Gather(out), PIOErr::OK);
    EXPECT_TRUE(printer.Cache().empty());
}

// `lastKey` must be in each default medium of the model and `absentKey` must not. The K63 row uses
// the neighbours DryTime09 and DryTime10 to fix its count.
struct DefaultsCase {
    const char* model;
    const char* lastKey;
    const char* absentKey;
};

class DefaultMediaK58Test : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(DefaultMediaK58Test, AllIsBaseMediaZeroToThree) {
    K58MediaPrinter printer(GetParam().model);
    picojson::object out;
    ASSERT_EQ(
        printer.sequence->GetDefaultMediaInfoCache(*printer.io, printer.info, *printer.spec,
                                                   {{"baseMedia", picojson::value("all")}}, out),
        PIOErr::OK);
    // Size four together with the four keys looked up below means that there are no others.
    ASSERT_EQ(out.size(), 4u);
    for (const char* key : {"0", "1", "2", "3"}) {
        ASSERT_TRUE(out.count(key)) << key;
        // Each entry reports its own key as BaseMedia, so answers stored under the wrong number
        // would show.
        EXPECT_EQ(out.at(key).get("BaseMedia").get<double>(), std::stod(key));
        EXPECT_TRUE(out.at(key).contains(GetParam().lastKey)) << key;
        EXPECT_FALSE(out.at(key).contains(GetParam().absentKey)) << key;
        EXPECT_FALSE(out.at(key).contains("MediaID")) << key;
    }
    EXPECT_EQ(out.at("2").get("PlatenGap").get<double>(), 3);
    // One command for each base medium, with no media list and no device ID.
    EXPECT_EQ(printer.D4Commands().size(), 4u);
    // From the cache now.
    printer.sim.Command(R"({"cmd":"clear"})");
    picojson::object cached;
    // Asks for one medium by number after "all" has filled the cache, so an entry is found
    // whichever form of request first read it.
    ASSERT_EQ(printer.sequence->GetDefaultMediaInfoCache(
                  *printer.io, printer.info, *printer.spec,
                  {{"baseMedia", picojson::value(picojson::array{picojson::value(3.0)})}}, cached),
              PIOErr::OK);
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_EQ(cached.at("3"), out.at("3"));
}

INSTANTIATE_TEST_SUITE_P(Models, DefaultMediaK58Test,
                         ::testing::Values(DefaultsCase{ModelNameK58, "DryTime11", "MediaName"},
                                           DefaultsCase{ModelNameK63, "DryTime09", "DryTime10"}),
                         [](const ::testing::TestParamInfo<DefaultsCase>& info) {
                             // Cuts three characters out of the model name to serve as the test
                             // name. The name must have at least nine characters, or substr
                             // throws, and the pieces must differ between the rows.
                             return std::string(info.param.model).substr(9, 3);
                         });

TEST(DefaultMediaK58Test, RequestOfAnotherTypeIsBadArguments) {
    K58MediaPrinter printer;
    // A bare number, a text other than "all" and an array holding a text are each turned down
    // before any command goes out.
    for (const picojson::value& value : {picojson::value(3.0), picojson::value("some"),
                                         picojson::value(picojson::array{picojson::value("1")})}) {
        picojson::object out;
        EXPECT_EQ(printer.sequence->GetDefaultMediaInfoCache(
                      *printer.io, printer.info, *printer.spec, {{"baseMedia", value}}, out),
                  PIOErr::BadArguments)
            << value.serialize();
    }
    EXPECT_TRUE(printer.D4Commands().empty());
}

}  // namespace
}  // namespace PrinterLib

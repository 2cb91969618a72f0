/*
 * Checks how a media request, an object keyed by bank number, turns into D4 write commands. Bank
 * builds the request and ParameterWrite the bytes expected for it, so a value changed in one has
 * to change in the other. For one bank the order is reset, copy, parameters with the name, then
 * backup, and a part that the request does not ask for is left out. The whole request is checked
 * before the first command, and after that the first write to fail ends it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "families/k58/ModelNames.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> MediaModules(const std::string& model) {
    if (model == ModelNameK63) return {"k58_printer", "k58_k63", "k58_media"};
    return {"k58_printer", "k58_media"};
}

std::string NumberedKey(const std::string& key, int n) {
    return key + (n < 10 ? "0" : "") + std::to_string(n);
}

// A bank object with every member the K58 (count 11) or K63 (9) writes.
picojson::object Bank(int count) {
    picojson::object bank;
    // The members set one by one end up as different numbers, so two swapped fields change the
    // expected bytes. BaseMedia 257 and PlatenGap 2.9 do not fit a whole byte: ParameterWrite
    // expects the low byte, 1, and the fraction cut off, 2.
    const auto set = [&bank](const std::string& key, double value) {
        bank[key] = picojson::value(value);
    };
    set("BaseMedia", 257);
    set("PlatenGap", 2.9);
    set("Tension", 3);
    set("PaperSuction", 4);
    set("RemoveSkew", 5);
    set("Heater", 6);
    set("MediaFeedSpeed", 7);
    set("DryFeed", 8);
    set("PressureRollerLoad", 9);
    set("PreventSticking", 10);
    set("MediaID", 300);
    set("Fan", 11);
    set("DryAction", 12);
    set("AdjustLimitTemperature", 13);
    // The three records start at 1, 41 and 21, so none can pass for another.
    for (int n = 1; n <= count; ++n) {
        set(NumberedKey("DryTime", n), n);
        set(NumberedKey("HeaterTemperature", n), 40 + n);
        set(NumberedKey("WindingUpTension", n), 20 + n);
    }
    bank["MediaName"] = picojson::value("Roll");
    return bank;
}

// The parameter write of bank 2 for Bank(count).
Bytes ParameterWrite(int count) {
    Bytes field = {0x01, 1, 0x01, 0x03, 1, 0x02, 0x04, static_cast<std::uint8_t>(count)};
    for (int n = 1; n <= count; ++n) field.push_back(static_cast<std::uint8_t>(n));
    field.insert(field.end(),
                 {0x06, 1, 3, 0x07, 1, 4, 0x08, 1, 5, 0x0C, static_cast<std::uint8_t>(count)});
    for (int n = 1; n <= count; ++n) field.push_back(static_cast<std::uint8_t>(40 + n));
    field.insert(field.end(),
                 {0x0D, 1, 6, 0x10, 1, 7, 0x12, 1, 8, 0x13, static_cast<std::uint8_t>(count)});
    for (int n = 1; n <= count; ++n) field.push_back(static_cast<std::uint8_t>(20 + n));
    // The media ID takes four bytes, low byte first: 300 is 0x012C, written as 2C 01 00 00.
    field.insert(field.end(), {0x14, 1, 9, 0x17, 1, 10, 0x24, 4, 0x2C, 0x01, 0x00, 0x00,
                               0x26, 1, 1, 0x44, 1, 11, 0x45, 1, 12,   0x46, 1,    13});
    // Counts what follows the two letters and the two length bytes: eight more header bytes, the
    // items, and 62 for the name. For 11 values that is 8 + 87 + 62 = 157, which still fits one
    // byte, so the high byte can stay 0.
    const std::size_t length = 8 + field.size() + 62;
    Bytes write = {
        'e',  'x', static_cast<std::uint8_t>(length), 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00,
        0x02, 0x00};
    write.insert(write.end(), field.begin(), field.end());
    // 0x3C announces 60 bytes of name. "Roll" fills four of them, and the resize below adds the
    // other 56 as zeros.
    write.insert(write.end(), {0x23, 0x3C, 'R', 'o', 'l', 'l'});
    write.resize(write.size() + 56, 0x00);
    return write;
}

// The last byte is the bank with 0x80 added: 0x82 for bank 2, and 0x87 for bank 7 in a later test.
const Bytes kReset2 = {'e', 'x', 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x82};
// The source bank comes first, then the target.
const Bytes kCopy7To2 = {'e', 'x', 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x10, 0x07, 0x02};
// Ends in 01 02 03, the bytes that the Base64 text "AQID" stands for.
const Bytes kBackup2 = {'e',  'x',  0x0B, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x1B, 0x00, 0x02, 0x80, 0x01, 0x02, 0x03};

class MediaSettingsK58Test : public ::testing::Test {
protected:
    explicit MediaSettingsK58Test(const std::string& model = ModelNameK58)
        : printer(MediaModules(model), model) {
        printer.StoreStatus(simtest::StatusBlock(simtest::kIdle));
    }
    PIOErr Set(const picojson::object& request) {
        return printer.sequence->SetMedia(*printer.io, printer.info, *printer.spec, request);
    }
    // Wraps one bank as a whole request under its number, bank 2 unless told otherwise.
    static picojson::object Request(const picojson::object& bank, const std::string& key = "2") {
        return {{key, picojson::value(bank)}};
    }

    simtest::SimulatedPrinter printer;
};

TEST_F(MediaSettingsK58Test, ResetCopyParametersWithNameThenBackup) {
    picojson::object bank = Bank(11);
    bank["reset"] = picojson::value(true);
    bank["sourceAdjustData"] = picojson::value(7.0);
    bank["MediaTable"] = picojson::value("AQID");
    ASSERT_EQ(Set(Request(bank)), PIOErr::OK);
    const std::vector<Bytes> sent = printer.D4Commands();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], kReset2);
    EXPECT_EQ(sent[1], kCopy7To2);
    // 12 header bytes, 87 of items and 62 for the name.
    EXPECT_EQ(sent[2].size(), 161u);
    EXPECT_EQ(sent[2], ParameterWrite(11));
    EXPECT_EQ(sent[3], kBackup2);
    // The simulator's own account of the copy, as source and target, confirms that it understood
    // the bytes as meant.
    EXPECT_EQ(printer.sim.Command(R"({"cmd":"k58_copies"})")["copies"].serialize(), "[[7,2]]");
}

TEST_F(MediaSettingsK58Test, OwnBankAsSourceIsNoCopy) {
    picojson::object bank = Bank(11);
    // The request is for bank 2, so this names the bank as its own source.
    bank["sourceAdjustData"] = picojson::value(2.0);
    ASSERT_EQ(Set(Request(bank)), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(), std::vector<Bytes>{ParameterWrite(11)});
    bank["sourceAdjustData"] = picojson::value("7");  // not a number: no copy either
    printer.sim.Command(R"({"cmd":"clear"})");
    ASSERT_EQ(Set(Request(bank)), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(), std::vector<Bytes>{ParameterWrite(11)});
}

// Backup data is a text; a bank with anything else there is written
// without it.
TEST_F(MediaSettingsK58Test, MediaTableThatIsNoTextIsNoBackup) {
    // Covers null, number, boolean, array and object. A text that is not valid Base64 is another
    // matter: it makes the whole request BadArguments, as the "badBackup" case shows.
    for (const picojson::value& table :
         {picojson::value(), picojson::value(5.0), picojson::value(true),
          picojson::value(picojson::array{picojson::value("AQID")}),
          picojson::value(picojson::object{})}) {
        printer.sim.Command(R"({"cmd":"clear"})");
        picojson::object bank = Bank(11);
        bank["MediaTable"] = table;
        EXPECT_EQ(Set(Request(bank)), PIOErr::OK) << table.serialize();
        EXPECT_EQ(printer.D4Commands(), std::vector<Bytes>{ParameterWrite(11)})
            << table.serialize();
    }
}

// Runs the same fixture with the K63's modules and stored model.
class MediaSettingsK63Test : public MediaSettingsK58Test {
protected:
    MediaSettingsK63Test() : MediaSettingsK58Test(ModelNameK63) {}
};

TEST_F(MediaSettingsK63Test, NineNumberedValues) {
    picojson::object bank = Bank(9);
    bank["DryTime10"] = picojson::value(99.0);  // not the K63's: ignored
    ASSERT_EQ(Set(Request(bank)), PIOErr::OK);
    const std::vector<Bytes> sent = printer.D4Commands();
    ASSERT_EQ(sent.size(), 1u);
    // Two values fewer in each of three records: 161 - 6 = 155.
    EXPECT_EQ(sent[0].size(), 155u);
    EXPECT_EQ(sent[0], ParameterWrite(9));
}

// A request with one thing wrong; the test adds a good bank to it.
struct BadRequestCase {
    const char* name;
    picojson::object request;
};

class MediaSettingsK58BadRequestTest : public MediaSettingsK58Test,
                                       public ::testing::WithParamInterface<BadRequestCase> {};

// Checked whole before the first command: bad content is BadArguments with
// nothing sent, also when an earlier bank or the reset would be fine.
TEST_P(MediaSettingsK58BadRequestTest, NothingIsSent) {
    picojson::object request = GetParam().request;
    picojson::object first = Bank(11);
    first["reset"] = picojson::value(true);
    // Object keys are sorted as text, so "1" comes before "2" and "51". Were banks checked one at
    // a time, its reset would already be out when the bad bank was reached.
    request["1"] = picojson::value(first);
    EXPECT_EQ(Set(request), PIOErr::BadArguments);
    EXPECT_TRUE(printer.D4Commands().empty());
}

// A full K58 bank with one member missing, to show that the member is required.
picojson::object Without(const std::string& key) {
    picojson::object bank = Bank(11);
    bank.erase(key);
    return bank;
}

picojson::object With(const std::string& key, const picojson::value& value) {
    picojson::object bank = Bank(11);
    bank[key] = value;
    return bank;
}

// Bank numbers run from 1 to 50 without leading zeros, and a numeric copy source has to be in the
// same range. The other rows leave out a member or give it the wrong type or content.
INSTANTIATE_TEST_SUITE_P(
    Requests, MediaSettingsK58BadRequestTest,
    ::testing::Values(
        BadRequestCase{"leadingZero", {{"02", picojson::value(Bank(11))}}},
        BadRequestCase{"bank51", {{"51", picojson::value(Bank(11))}}},
        BadRequestCase{"missingEleventh", {{"2", picojson::value(Without("WindingUpTension11"))}}},
        BadRequestCase{"missingName", {{"2", picojson::value(Without("MediaName"))}}},
        BadRequestCase{"nameNotText",
                       {{"2", picojson::value(With("MediaName", picojson::value(1.0)))}}},
        BadRequestCase{"numberAsText", {{"2", picojson::value(With("Fan", picojson::value("1")))}}},
        BadRequestCase{"badBackup",
                       {{"2", picojson::value(With("MediaTable", picojson::value("A*")))}}},
        BadRequestCase{"sourceNoBank",
                       {{"2", picojson::value(With("sourceAdjustData", picojson::value(51.0)))}}},
        BadRequestCase{"sourceZero",
                       {{"2", picojson::value(With("sourceAdjustData", picojson::value(0.0)))}}}),
    [](const ::testing::TestParamInfo<BadRequestCase>& info) { return info.param.name; });

TEST_F(MediaSettingsK58Test, NothingToWrite) {
    // A key that is no bank number is passed over, and so is a bank whose value is not an object.
    EXPECT_EQ(Set({{"version", picojson::value(1.0)}}), PIOErr::OK);
    EXPECT_EQ(Set({{"3", picojson::value(5.0)}}), PIOErr::OK);
    EXPECT_TRUE(printer.D4Commands().empty());
    // With reset as its only member the bank is not held to the full member list, and no parameter
    // write follows the reset.
    EXPECT_EQ(Set(Request({{"reset", picojson::value(true)}}, "7")), PIOErr::OK);
    EXPECT_EQ(
        printer.D4Commands(),
        std::vector<Bytes>({{'e', 'x', 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x87}}));
}

// `sent` includes the command that failed, so a refused copy after a good reset counts as 2.
struct RefusalCase {
    const char* op;
    const char* kind;
    PIOErr result;
    std::size_t sent;  // commands sent before the request ended
};

class MediaSettingsK58RefusalTest : public MediaSettingsK58Test,
                                    public ::testing::WithParamInterface<RefusalCase> {};

// The first failing write ends the request; later banks are not touched.
TEST_P(MediaSettingsK58RefusalTest, FirstFailureEndsTheRequest) {
    printer.sim.Command(std::string(R"({"cmd":"k58_media_fault","op":")") + GetParam().op +
                        R"(","kind":")" + GetParam().kind + "\"}");
    // Asks for all four writes, so that each of them can be the one to fail.
    picojson::object bank = Bank(11);
    bank["reset"] = picojson::value(true);
    bank["sourceAdjustData"] = picojson::value(7.0);
    bank["MediaTable"] = picojson::value("AQID");
    picojson::object request = Request(bank);
    // Bank 9 sorts after bank 2, so going on past a failure would raise the number of commands
    // above the expected one.
    request["9"] = picojson::value(Bank(11));
    EXPECT_EQ(Set(request), GetParam().result);
    EXPECT_EQ(printer.D4Commands().size(), GetParam().sent);
}

// The count follows the place in the sequence: reset 1, copy 2, parameters 3, backup 4. Refused,
// busy, malformed and dropped answers all give the same result code.
INSTANTIATE_TEST_SUITE_P(
    Answers, MediaSettingsK58RefusalTest,
    ::testing::Values(RefusalCase{"initialize", "na", PIOErr::PrinterReply, 1},
                      RefusalCase{"copy", "bare_na", PIOErr::PrinterReply, 2},
                      RefusalCase{"copy", "busy", PIOErr::PrinterReply, 2},
                      RefusalCase{"write_parameters", "na", PIOErr::PrinterReply, 3},
                      RefusalCase{"write_parameters", "malformed", PIOErr::PrinterReply, 3},
                      RefusalCase{"write_backup", "busy", PIOErr::PrinterReply, 4},
                      RefusalCase{"write_backup", "drop", PIOErr::PrinterReply, 4}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        // Joins command and kind, as neither is unique among the rows on its own.
        return std::string(info.param.op) + "_" + info.param.kind;
    });

TEST(MediaSettingsK58UnknownModelTest, CountOfNumberedValuesUnknown) {
    // The empty model name leaves open whether nine or eleven values apply.
    simtest::SimulatedPrinter printer({"k58_printer", "k58_media"}, "");
    printer.StoreStatus(simtest::StatusBlock(simtest::kIdle));
    // Complete for a K63, so the refusal comes from the model and not from a missing member.
    picojson::object request = {{"2", picojson::value(Bank(9))}};
    EXPECT_EQ(printer.sequence->SetMedia(*printer.io, printer.info, *printer.spec, request),
              PIOErr::PrinterNotSupported);
    EXPECT_TRUE(printer.D4Commands().empty());
}

TEST_F(MediaSettingsK58Test, BusyPrinterIsRefusedFirst) {
    printer.StoreStatus(simtest::StatusBlock(simtest::kPrinting));
    // The request itself is a good one, so the stored printing status is the only reason to refuse
    // it.
    EXPECT_EQ(Set(Request(Bank(11))), PIOErr::PrinterBusy);
    EXPECT_TRUE(printer.D4Commands().empty());
}

}  // namespace
}  // namespace PrinterLib

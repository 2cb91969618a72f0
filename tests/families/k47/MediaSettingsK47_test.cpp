/*
 * Exercises the writing of media banks and the choice of the current one, by comparing the exact
 * command bytes the simulated printer receives. A request maps bank numbers to their members.
 * SetMedia checks the whole request first, then goes through the banks in numeric order, sending
 * for each an optional initialisation, two parameter writes and an optional backup write. Expected
 * bytes come from kParameters and kPressureRoller, which encode kBank, while Bank() derives
 * variants of it. Both operations need an idle status stored in printer.info, which MediaPrinter
 * sets up on construction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "support/MakeString.h"
#include "tests/families/k47/MediaPrinter.h"

namespace PrinterLib {
namespace {

using namespace mediatest;
using Bytes = std::vector<std::uint8_t>;

// Every member a bank write needs, with values that show their encoding.
const char* const kBank = R"({
    "BaseMedia": 1, "PlatenGap": 2, "DryTime": 3.9, "Tension": 4, "PaperSuction": 5,
    "RemoveSkew": 6, "AfterHeaterTemperature": 7, "MediaFeedSpeed": 8, "RollSetting": 9,
    "DryFeed": 10, "WindingUpTension": 11, "AvoidRubbing": 4660, "PreventSticking": 12,
    "MediaName": "Paper", "MediaID": 305419896, "CarriageMovement": 13,
    "ColorShadingReduction": 14, "BlankAreaFeed": 15, "PrintMultipleLayers": 16,
    "PressureRollerLoad": 17, "No": 5, "RegisteredFlag": 0})";

// Items follow one another as id, length, data, with numbers little-endian: 0x15, 0x02, 0x34, 0x12
// is AvoidRubbing 4660 (0x1234). Fractions are cut, so DryTime 3.9 becomes 3. Neither No (5) nor
// RegisteredFlag (0) is copied: item 0x26 carries 1, and the bank number comes from the request's
// key. Commands are compared byte by byte, so the order of items matters, including 0x4B before
// 0x4A.
const Bytes kParameters = {0x01, 0x01, 0x01, 0x03, 0x01, 0x02, 0x04, 0x01, 0x03, 0x06, 0x01, 0x04,
                           0x07, 0x01, 0x05, 0x08, 0x01, 0x06, 0x0B, 0x01, 0x07, 0x10, 0x01, 0x08,
                           0x11, 0x01, 0x09, 0x12, 0x01, 0x0A, 0x13, 0x01, 0x0B, 0x15, 0x02, 0x34,
                           0x12, 0x17, 0x01, 0x0C, 0x23, 0x05, 'P',  'a',  'p',  'e',  'r',  0x24,
                           0x04, 0x78, 0x56, 0x34, 0x12, 0x26, 0x01, 0x01, 0x4B, 0x01, 0x0D, 0x4A,
                           0x01, 0x0E, 0x4E, 0x01, 0x0F, 0x4F, 0x01, 0x10};
// PressureRollerLoad 17 travels alone in a second parameter write, so its failure can be told from
// that of the main write.
const Bytes kPressureRoller = {0x14, 0x01, 0x11};

// kBank with members replaced (a JSON object's members) or removed (null).
std::string Bank(const std::string& changes = "{}") {
    picojson::object bank = Json(kBank);
    // Null means removal, so this helper cannot produce a member whose value is null. A test that
    // needs one sets it on the object directly.
    for (auto& [key, value] : Json(changes)) {
        if (value.is<picojson::null>()) {
            bank.erase(key);
        } else {
            bank[key] = value;
        }
    }
    return picojson::value(bank).serialize();
}

// Holds one simulated printer per test and turns request text into calls on its sequence.
class MediaSettingsTest : public ::testing::Test {
protected:
    // The default argument lets TEST_F construct the fixture without arguments, while a derived
    // fixture can choose another model for the same printer member.
    explicit MediaSettingsTest(const std::string& model = simtest::SimulatedPrinter::DefaultModel())
        : printer(model) {}

    // Text that does not parse is reported by Json as a test failure and then sent on as an empty
    // object, which SetMedia accepts.
    PIOErr SetMedia(const std::string& request) {
        return printer.sequence->SetMedia(*printer.io, printer.info, *printer.spec, Json(request));
    }
    PIOErr SetCurrent(const std::string& request) {
        return printer.sequence->SetCurrentMedia(*printer.io, printer.info, *printer.spec,
                                                 Json(request));
    }

    MediaPrinter printer;
};

TEST_F(MediaSettingsTest, FullBankWithResetAndTableIsFourCommands) {
    ASSERT_EQ(
        SetMedia(R"({"version": 2, "5": )" + Bank(R"({"reset": 1, "MediaTable": "AQID"})") + "}"),
        PIOErr::OK);
    // Initialize takes the bank with its high bit set: 0x80 + 5 = 0x85. "AQID" is Base64 for the
    // bytes 1, 2, 3. The initialisation comes before the writes, and the backup data comes last.
    EXPECT_EQ(printer.D4Commands(),
              (Commands{Initialize(0x85), Write(5, 0x00, kParameters),
                        Write(5, 0x00, kPressureRoller), Write(5, 0x80, {1, 2, 3})}));
    // Looks at the simulator's own state, so the bytes are shown to be understood and not just
    // sent: "5061706572" is "Paper" and "11" is 17 in hex.
    const picojson::object items = printer.BankItems(5);
    EXPECT_EQ(items.at("23").get<std::string>(), "5061706572");
    EXPECT_EQ(items.at("14").get<std::string>(), "11");
    EXPECT_EQ(printer.BankBackup(5), "010203");
}

TEST_F(MediaSettingsTest, WhatIsSentForEachKindOfBank) {
    struct Case {
        std::string request;
        Commands sent;
    };
    // A true reset alone needs no other members and sends only the initialisation, while false or
    // an empty text causes none. The last case lists 10 before 9, and a JSON object sorts "10"
    // before "9" as text as well, yet bank 9 has to be written first.
    const Case cases[] = {
        {R"({"version": 2})", {}},
        {R"({})", {}},
        {R"({"3": {"reset": true}})", {Initialize(0x83)}},
        {R"({"3": )" + Bank(R"({"reset": false})") + "}",
         {Write(3, 0x00, kParameters), Write(3, 0x00, kPressureRoller)}},
        {R"({"3": )" + Bank(R"({"reset": ""})") + "}",
         {Write(3, 0x00, kParameters), Write(3, 0x00, kPressureRoller)}},
        {R"({"10": )" + Bank() + R"(, "9": )" + Bank() + "}",
         {Write(9, 0x00, kParameters), Write(9, 0x00, kPressureRoller),
          Write(10, 0x00, kParameters), Write(10, 0x00, kPressureRoller)}},
    };
    for (const Case& c : cases) {
        printer.ClearRequests();
        EXPECT_EQ(SetMedia(c.request), PIOErr::OK) << c.request;
        EXPECT_EQ(printer.D4Commands(), c.sent) << c.request;
    }
}

TEST_F(MediaSettingsTest, NumbersAndNamesAreEncodedByTheirWidth) {
    // Each value breaks its field's range in another way. Integers keep their low bytes: 65537
    // (0x10001) becomes 1 in two bytes, 257 becomes 1 in one, and -1 fills all four bytes with
    // 0xFF. Fractions are cut toward zero, so -0.5 becomes 0.
    ASSERT_EQ(SetMedia(R"({"1": )" + Bank(R"({"MediaName": "", "MediaID": -1, "AvoidRubbing": 65537,
                                "DryTime": -0.5, "BaseMedia": 257})") +
                       "}"),
              PIOErr::OK);
    const Commands sent = printer.D4Commands();
    ASSERT_EQ(sent.size(), 2u);
    // Skips the 12 bytes that Write puts before the data, from 'e' to the mark.
    const Bytes parameters(sent[0].begin() + 12, sent[0].end());
    // Walks from item to item, moving on by two bytes plus the item's length, and returns the
    // length byte together with the data.
    const auto at = [&parameters](std::uint8_t id) {
        for (std::size_t i = 0; i + 1 < parameters.size(); i += 2 + parameters[i + 1]) {
            if (parameters[i] == id) {
                return Bytes(parameters.begin() + i + 1,
                             parameters.begin() + i + 2 + parameters[i + 1]);
            }
        }
        // An absent item gives no bytes at all, which cannot match an expectation below, as each
        // of those starts with a length byte.
        return Bytes();
    };
    // An empty name is still sent, as an item of length 0.
    EXPECT_EQ(at(0x23), Bytes{0x00});
    EXPECT_EQ(at(0x24), (Bytes{0x04, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(at(0x15), (Bytes{0x02, 0x01, 0x00}));
    EXPECT_EQ(at(0x04), (Bytes{0x01, 0x00}));
    EXPECT_EQ(at(0x01), (Bytes{0x01, 0x01}));
}

TEST_F(MediaSettingsTest, UnsupportedMemberNamesSendNothing) {
    // Bank names must be written exactly as "1" to "50". Spellings such as "01", " 1" and "1.0"
    // are refused even though they have the value 1.
    for (const char* name : {"51", "01", "0", "x", " 1", "1.0"}) {
        const std::string request =
            R"({"2": )" + Bank() + R"(, ")" + std::string(name) + R"(": )" + Bank() + "}";
        EXPECT_EQ(SetMedia(request), PIOErr::BadArguments) << name;
    }
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_TRUE(printer.log.Has("SetMedia", "Contains unsupported values."));
}

TEST_F(MediaSettingsTest, BadBankContentAnywhereSendsNothing) {
    // Some entries are less obvious. PressureRollerLoad is required although it has a write of its
    // own. A name of 256 bytes does not fit the single length byte. A true reset excuses missing
    // members only when it stands alone, so adding an incomplete bank to it is refused. Without a
    // true reset, an empty bank is incomplete.
    const std::string bad[] = {
        Bank(R"({"BaseMedia": null})"),
        Bank(R"({"PressureRollerLoad": null})"),
        Bank(R"({"DryTime": "3"})"),
        Bank(R"({"MediaName": 7})"),
        Bank(R"({"MediaName": ")" + std::string(256, 'n') + "\"}"),
        Bank(R"({"MediaTable": "not base64!"})"),
        Bank(R"({"ColorShadingReduction": null})"),
        Bank(R"({"reset": true, "PlatenGap": null})"),
        R"({"reset": false})",
        R"({})",
    };
    for (const std::string& bank : bad) {
        // A valid bank before the bad one is not written either.
        EXPECT_EQ(SetMedia(R"({"2": )" + Bank() + R"(, "7": )" + bank + "}"), PIOErr::BadArguments)
            << bank;
    }
    EXPECT_TRUE(printer.D4Commands().empty());
    // "42616e6b203032" is "Bank 02", the name the simulator started with, so the valid bank 2 was
    // left alone.
    EXPECT_EQ(printer.BankItems(2).at("23").get<std::string>(), "42616e6b203032");

    // A name of 255 bytes fits its length byte.
    EXPECT_EQ(
        SetMedia(R"({"2": )" + Bank(R"({"MediaName": ")" + std::string(255, 'n') + "\"}") + "}"),
        PIOErr::OK);
}

// Backup data is a text; a bank with anything else there, or nothing, is
// written without it.
TEST_F(MediaSettingsTest, MediaTableThatIsNoTextIsNoBackup) {
    // The array holds a text that would be valid Base64 by itself, but only a text directly in the
    // member counts.
    for (const picojson::value& table :
         {picojson::value(), picojson::value(5.0), picojson::value(false),
          picojson::value(picojson::array{picojson::value("AQID")}),
          picojson::value(picojson::object{})}) {
        printer.ClearRequests();
        picojson::object bank = Json(Bank());
        // Set here and not through Bank(), which would take the null case as a request to remove
        // the member.
        bank["MediaTable"] = table;
        const picojson::object request = {{"3", picojson::value(bank)}};
        EXPECT_EQ(printer.sequence->SetMedia(*printer.io, printer.info, *printer.spec, request),
                  PIOErr::OK)
            << table.serialize();
        EXPECT_EQ(printer.D4Commands(),
                  (Commands{Write(3, 0x00, kParameters), Write(3, 0x00, kPressureRoller)}))
            << table.serialize();
    }
}

TEST_F(MediaSettingsTest, BankValueThatIsNoObjectIsSkipped) {
    // Such a value is skipped without failing the request, unlike an empty object, which is a bank
    // with its members missing.
    for (const char* other : {"5", "null", "[]", R"("3")", "true"}) {
        printer.ClearRequests();
        EXPECT_EQ(SetMedia(R"({"2": )" + Bank() + R"(, "7": )" + other + "}"), PIOErr::OK) << other;
        EXPECT_EQ(printer.D4Commands().size(), 2u) << "bank 2's two parameter writes: " << other;
    }
    printer.ClearRequests();
    // Nothing is left to write here, and that still counts as success.
    EXPECT_EQ(SetMedia(R"({"version": 1, "7": 5})"), PIOErr::OK);
    EXPECT_TRUE(printer.D4Commands().empty());
    // Bad content in another bank still stops everything before it is sent.
    EXPECT_EQ(SetMedia(R"({"2": 5, "3": )" + Bank() + R"(, "9": {"reset": false}})"),
              PIOErr::BadArguments);
    EXPECT_TRUE(printer.D4Commands().empty());
}

// One simulator at a time: the D4700 has a fixture of its own.
class D4700MediaSettingsTest : public MediaSettingsTest {
protected:
    // Passes the model down, so the inherited printer is created as this model and no second one
    // is needed.
    D4700MediaSettingsTest() : MediaSettingsTest("ZELKO VT-D4700 Series") {}
};

TEST_F(D4700MediaSettingsTest, NoColorShadingReductionIsNeededOrWritten) {
    // The member may be absent or present: the first bank lacks it, the second has it, and both
    // must give the same items.
    for (const std::string& bank : {Bank(R"({"ColorShadingReduction": null})"), Bank()}) {
        printer.ClearRequests();
        EXPECT_EQ(SetMedia(R"({"4": )" + bank + "}"), PIOErr::OK);
        const Commands sent = printer.D4Commands();
        ASSERT_EQ(sent.size(), 2u);
        const Bytes items(sent[0].begin() + 12, sent[0].end());
        // The dropped item is three bytes long: id, length and one byte of data.
        EXPECT_EQ(items.size(), kParameters.size() - 3);
        // Steps over whole items so that only ids are compared. A data byte that happened to be
        // 0x4A would not matter.
        for (std::size_t i = 0; i + 1 < items.size(); i += 2 + items[i + 1]) {
            EXPECT_NE(items[i], 0x4A);
        }
    }
}

TEST_F(MediaSettingsTest, RefusedOrSilentWritesFailWithTheFirstFailuresCode) {
    struct Case {
        const char* op;
        const char* kind;
        int skip;
        PIOErr rc;
        std::size_t sent;  // commands the printer received
        const char* log;   // under "SetMedia", or null
    };
    // Banks 2 and 3, each: initialisation, first write, second write, backup.
    const Case cases[] = {
        {"initialize", "na", 0, PIOErr::PrinterReply, 1, "error media init ReplyResult NA"},
        // "BUSY" is no answer of a media write: a reply of no form.
        {"initialize", "busy", 0, PIOErr::PrinterReply, 1, "error media init ReplyResult FAILED"},
        {"initialize", "malformed", 0, PIOErr::PrinterReply, 1,
         "error media init ReplyResult FAILED"},
        {"write_parameters", "na", 0, PIOErr::PrinterReply, 2, nullptr},
        {"write_parameters", "bare_na", 0, PIOErr::PrinterReply, 2, nullptr},
        {"write_parameters", "busy", 0, PIOErr::PrinterReply, 2, nullptr},
        {"write_parameters", "malformed", 0, PIOErr::PrinterReply, 2, nullptr},
        // The pressure-roller write's failure lets the rest go on, and a later
        // success does not hide it.
        {"write_parameters", "na", 1, PIOErr::PrinterReply, 8, nullptr},
        {"write_parameters", "busy", 1, PIOErr::PrinterReply, 8, nullptr},
        {"write_backup", "na", 0, PIOErr::PrinterReply, 4, nullptr},
        {"write_backup", "busy", 0, PIOErr::PrinterReply, 4, nullptr},
    };
    // With reset and backup each bank takes four commands, so an undisturbed request sends 8. The
    // counts in the table show where it stopped: 1 after the initialisation, 2 after the first
    // write, 4 after bank 2's backup write. A count of 8 means that nothing was left out.
    const std::string bank = Bank(R"({"reset": 1, "MediaTable": "AQID"})");
    const std::string request = R"({"2": )" + bank + R"(, "3": )" + bank + "}";
    for (const Case& c : cases) {
        printer.sim.Command(R"({"cmd":"clear"})");
        // A skip of 1 lets bank 2's main write pass, so the fault meets its pressure-roller write.
        printer.Fault(c.op, c.kind, c.skip);
        EXPECT_EQ(SetMedia(request), c.rc) << c.op << " " << c.kind << " " << c.skip;
        EXPECT_EQ(printer.D4Commands().size(), c.sent) << c.op << " " << c.kind << " " << c.skip;
        if (c.log) {
            EXPECT_TRUE(printer.log.Has("SetMedia", c.log)) << c.log;
        }
    }
}

TEST_F(MediaSettingsTest, LaterFailureDoesNotReplaceTheFirst) {
    const std::string bank = Bank(R"({"MediaTable": "AQID"})");
    // Bank 2's pressure-roller write is refused, bank 3's backup write busy.
    printer.Fault("write_parameters", "na", 1);
    // The first backup write, bank 2's, is skipped, so this fault is met in bank 3.
    printer.Fault("write_backup", "busy", 1);
    EXPECT_EQ(SetMedia(R"({"2": )" + bank + R"(, "3": )" + bank + "}"), PIOErr::PrinterReply);
    // Without a reset each bank takes three commands, and all 6 are sent because the refused
    // pressure-roller write does not stop the request.
    EXPECT_EQ(printer.D4Commands().size(), 6u);
}

TEST_F(MediaSettingsTest, SilentPrinterIsASendFailure) {
    printer.Fault("write_parameters", "drop");
    // The exact code is left open. It only has to be a failure and to match the code in the log.
    const PIOErr rc = SetMedia(R"({"2": )" + Bank() + "}");
    EXPECT_NE(rc, PIOErr::OK);
    EXPECT_TRUE(printer.log.Has("SetMedia", MakeString("error ", rc)));
    // The first write may arrive more than once, but neither the pressure-roller write nor
    // anything else may follow it.
    for (const Command& c : printer.D4Commands()) EXPECT_EQ(c, Write(2, 0x00, kParameters));

    printer.ClearRequests();
    printer.Fault("initialize", "drop");
    // A failed initialisation is logged with a prefix of its own, which tells it from a failed
    // write.
    const PIOErr init = SetMedia(R"({"2": {"reset": 1}})");
    EXPECT_NE(init, PIOErr::OK);
    EXPECT_TRUE(printer.log.Has("SetMedia", MakeString("error media init ", init)));
}

TEST_F(MediaSettingsTest, OnlyAnIdlePrinterIsWritten) {
    // Changes only the status stored in printer.info, and it is this stored status that decides
    // whether a write may start.
    printer.StoreStatusCode(simtest::kPrinting);
    EXPECT_EQ(SetMedia(R"({"2": )" + Bank() + "}"), PIOErr::PrinterBusy);
    EXPECT_EQ(SetCurrent(R"({"current": 4})"), PIOErr::PrinterBusy);
    // Without a stored status the printer is treated as busy, not as idle.
    printer.info.SetStatusReply(nullptr);
    EXPECT_EQ(SetMedia(R"({"2": )" + Bank() + "}"), PIOErr::PrinterBusy);
    EXPECT_EQ(SetCurrent(R"({"current": 4})"), PIOErr::PrinterBusy);
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_TRUE(printer.log.MessagesOf("SetMedia").empty());
}

TEST_F(MediaSettingsTest, BankReadChangedAndWrittenBackReadsBackChanged) {
    picojson::object out;
    ASSERT_EQ(printer.Gather(out), PIOErr::OK);
    // Taken as a copy, so the edits below do not touch the cache, and the second Gather has to
    // bring the new values from the printer.
    picojson::object bank = GetBankMediaParam(printer.info, 6).get<picojson::object>();
    bank["PlatenGap"] = picojson::value(9.0);
    bank["MediaName"] = picojson::value("Changed");
    picojson::object request;
    // A cached bank can be sent back as it is: the members that are not copied into a write, such
    // as No, do no harm.
    request["6"] = picojson::value(bank);
    ASSERT_EQ(printer.sequence->SetMedia(*printer.io, printer.info, *printer.spec, request),
              PIOErr::OK);

    printer.ClearRequests();
    out.clear();
    ASSERT_EQ(printer.Gather(out), PIOErr::OK);
    // The write makes the printer report bank 6 as changed, so the next run reads that bank and no
    // other.
    EXPECT_EQ(picojson::value(out["media"]).serialize(), "[6]");
    EXPECT_EQ(printer.D4Commands(),
              (Commands{MediaInfoCommand(), ReadParameters(6), ReadBackup(6)}));
    const picojson::value reread = GetBankMediaParam(printer.info, 6);
    EXPECT_EQ(reread.get("PlatenGap").get<double>(), 9);
    EXPECT_EQ(reread.get("MediaName").get<std::string>(), "Changed");
    // The backup data was decoded from Base64 for the write and encoded again on reading, and must
    // come out the same.
    EXPECT_EQ(reread.get("MediaTable"), bank["MediaTable"]);
}

TEST_F(MediaSettingsTest, CurrentMediaIsSelectedByItsLowByte) {
    EXPECT_EQ(SetCurrent(R"({"current": 4})"), PIOErr::OK);
    // The fraction is cut and the low byte kept: 260.7 becomes 260 (0x104), which selects bank 4.
    EXPECT_EQ(SetCurrent(R"({"current": 260.7})"), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(), (Commands{Select(4), Select(4)}));
    EXPECT_EQ(printer.Media("k47_media")["current"].get<double>(), 4);

    printer.ClearRequests();
    // A number is required. Text, null and a missing member are refused before anything is sent.
    for (const char* bad : {R"({"current": "4"})", R"({})", R"({"current": null})"}) {
        EXPECT_EQ(SetCurrent(bad), PIOErr::BadArguments) << bad;
    }
    EXPECT_TRUE(printer.D4Commands().empty());

    printer.Fault("select", "na");
    EXPECT_EQ(SetCurrent(R"({"current": 5})"), PIOErr::PrinterReply);
    printer.Fault("select", "busy");
    EXPECT_EQ(SetCurrent(R"({"current": 5})"), PIOErr::PrinterReply);
    // Both refused selections asked for bank 5, so the printer must still be on bank 4.
    EXPECT_EQ(printer.Media("k47_media")["current"].get<double>(), 4);
}

}  // namespace
}  // namespace PrinterLib

// The common sequence's operations that follow a family's data: the preheat
// policy, the printer-information sections, the media list's length and the
// tables a bank read decodes by, run for variants of the test family
// against the simulated printer.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "escp/EscpWire.h"
#include "messaging/JsonKeyConstants.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/PrinterLib/StatusReplyBlock.h"
#include "tests/PrinterLib/TestFamily.h"
#include "tests/common/Scratch.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testutil::TestFamily;

// The same layout as other D4 commands here: two letters, a little-endian length of 1 and one
// payload byte. BankTablesTest counts its occurrences to see whether a bank read asked for the
// device ID.
const Bytes kDeviceIdCommand = {'d', 'i', 0x01, 0x00, 0x01};

using statustest::Text;

// The device ID answer of a printer whose description is description.
Bytes DeviceIdAnswer(const std::string& description) {
    // The description goes into the DES field. The failure test at the end sends an answer without
    // that field.
    return Text("@ZJL ID\r\nMFG:ZELKO;CMD:ESCPL2,BDC,D4;DES:" + description + ";");
}

// ---- Preheat.

class NoHeaterFamily : public TestFamily {
public:
    // Just the present flag is changed; the rest of the policy keeps its defaults.
    NoHeaterFamily() {
        PreheatPolicy policy;
        policy.present = false;
        UsePreheatPolicy(policy);
    }
};

TEST(SequenceHooksTest, FamilyWithoutHeaterAnswersNotSupportedAndSendsNothing) {
    // Declared before the printer, so it is destroyed after the sequence made from it.
    const NoHeaterFamily family;
    simtest::SimulatedPrinter printer({"k47_ops"});
    // An idle status is stored first, so the refusal below comes from the family's policy and not
    // from the printer's state.
    printer.StoreStatus(simtest::StatusBlock(simtest::kIdle));
    printer.sequence = family.NewSequence();
    EXPECT_EQ(printer.sequence->PreheatHeater(*printer.io, printer.info, *printer.spec, {}),
              PIOErr::PrinterNotSupported);
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_TRUE(printer.log.Lines().empty());

    // The same printer is preheated under the common policy.
    printer.sequence = testutil::ProgramFamily().NewSequence();
    // Same printer, status and arguments, with just the sequence exchanged, so the different
    // result can come from nothing but the family. The single recorded command also shows that the
    // refused call left none behind.
    EXPECT_EQ(printer.sequence->PreheatHeater(*printer.io, printer.info, *printer.spec, {}),
              PIOErr::OK);
    EXPECT_EQ(printer.D4Commands().size(), 1u);
}

// ---- Printer information.

class SecondSectionFamily : public TestFamily {
public:
    SecondSectionFamily() {
        // This list stands in place of the common one and is not added to it: the file made with
        // it holds section 20 alone.
        UsePrinterInfoSections({ESCP::Wire::Extended::kSecondInformationSection});
    }
};

// Outlives the fixtures' sequences.
const Family& SecondSection() {
    // The fixture's printer keeps the sequence until after the test body has ended, when a family
    // local to the body would already be gone. A static one lasts until the program exits.
    static const SecondSectionFamily family;
    return family;
}

class InfoSectionsTest : public ::testing::Test {
protected:
    InfoSectionsTest() : dir(testutil::MakeScratchDirectory("verrin-sections")) {
        // Section contents are given as hex text, so "0a0b0c" is three bytes. The two sections
        // differ in length and content, which makes a wrong choice or order visible in the file.
        printer.sim.Command(R"({"cmd":"k47_info","sections":{"10":"0a0b0c","20":"2122"}})");
    }
    ~InfoSectionsTest() override { boost::filesystem::remove_all(dir); }

    // The file the sequence of family writes, without its 14-byte payload.
    Bytes Sections(const Family& family, const std::string& name) {
        printer.sequence = family.NewSequence();
        // Each call needs its own name, or the second family's file would replace the first's.
        const std::string path = dir + "/" + name;
        picojson::object out;
        EXPECT_EQ(printer.sequence->GatherPrinterInfo(*printer.io, printer.info, *printer.spec,
                                                      {{"filepath", picojson::value(path)}}, out),
                  PIOErr::OK);
        std::ifstream in(path, std::ios::binary);
        Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GE(file.size(), 14u);
        // EXPECT_GE does not end the function, and the size is unsigned: for a 5-byte file, 5 - 14
        // would wrap to a huge number. A common file of 19 bytes is cut to the 5 section bytes.
        if (file.size() >= 14) file.resize(file.size() - 14);
        return file;
    }

    std::string dir;
    simtest::SimulatedPrinter printer{{"k47_ops"}};
};

TEST_F(InfoSectionsTest, FileHoldsTheFamilysSectionsInItsOrder) {
    EXPECT_EQ(Sections(testutil::ProgramFamily(), "common"), (Bytes{0x0a, 0x0b, 0x0c, 0x21, 0x22}));
    EXPECT_EQ(Sections(SecondSection(), "second"), (Bytes{0x21, 0x22}));
}

// ---- Media reads.

MediaReadRules Reads(bool listHoldsEveryBank, bool bankTablesByDeviceId) {
    MediaReadRules rules;
    rules.listHoldsEveryBank = listHoldsEveryBank;
    rules.bankTablesByDeviceId = bankTablesByDeviceId;
    return rules;
}

class ReadRulesFamily : public TestFamily {
public:
    explicit ReadRulesFamily(const MediaReadRules& rules) { UseMediaReadRules(rules); }
};

// A printer with its media banks for family's sequence; the stored model
// has no media items, so only the device ID can lead a bank read to some.
class MediaPrinter : public simtest::SimulatedPrinter {
public:
    explicit MediaPrinter(const Family& family)
        : SimulatedPrinter({"k47_media"}, TestFamily::kPlainModel) {
        // Must come before Gather, which hands the stored status on as a raw pointer.
        StoreStatus(simtest::StatusBlock(simtest::kIdle));
        sequence = family.NewSequence();
    }
    PIOErr Gather(picojson::object& out) {
        return sequence->GatherMediaInfo(*io, info.GetStatusReply().get(), info, *spec, out);
    }
    // The cached media parameters, one entry per bank read, keyed by the bank number as text
    // ("1").
    picojson::object Cache() const { return info.GetObject(JsonKey::mediaParam); }
};

struct ListCase {
    const char* name;
    bool listHoldsEveryBank;
    int length;  // change bytes in the printer's list
    PIOErr expected;
    std::size_t banksRead;
};

// gtest finds this by name and prints the case's name in failure messages instead of the struct's
// raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class MediaListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(MediaListTest, ListShorterThanTheFamilyDemandsIsRefused) {
    const ListCase& c = GetParam();
    const ReadRulesFamily family(Reads(c.listHoldsEveryBank, false));
    MediaPrinter printer(family);
    printer.sim.Command(R"({"cmd":"k47_media_list","length":)" + std::to_string(c.length) + "}");
    picojson::object out;
    EXPECT_EQ(printer.Gather(out), c.expected);
    EXPECT_EQ(printer.Cache().size(), c.banksRead);
    // One command for the media list, then two per bank read. A refused list leaves 1 + 2 * 0 = 1,
    // so no bank was asked for.
    EXPECT_EQ(printer.D4Commands().size(), 1 + 2 * c.banksRead);
    if (c.expected != PIOErr::OK) {
        EXPECT_TRUE(printer.log.Has("GatherMediaInfo",
                                    "media list too short: " + std::to_string(c.length)));
        // The short list must not be kept as the stored change information either.
        EXPECT_TRUE(printer.info.GetArray(JsonKey::media_changed_info).empty());
    }
}

// The two demanding cases sit on either side of the limit, kBankCount - 1 and kBankCount. The case
// name becomes part of the test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Families, MediaListTest,
    // With nothing stored yet every bank is read, however short the list.
    ::testing::Values(ListCase{"oneByteIsEnough", false, 1, PIOErr::OK,
                               static_cast<std::size_t>(TestFamily::kBankCount)},
                      ListCase{"everyBankDemanded", true, TestFamily::kBankCount - 1,
                               PIOErr::PrinterReply, 0},
                      ListCase{"everyBankGiven", true, TestFamily::kBankCount, PIOErr::OK,
                               static_cast<std::size_t>(TestFamily::kBankCount)}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

struct DeviceIdCase {
    const char* name;
    bool bankTablesByDeviceId;
    const char* description;  // the device ID's
    bool decodedItems;        // bank 1 holds the media model's items
};

void PrintTo(const DeviceIdCase& c, std::ostream* os) { *os << c.name; }

class BankTablesTest : public ::testing::TestWithParam<DeviceIdCase> {};

TEST_P(BankTablesTest, BanksAreDecodedByTheModelTheFamilyChooses) {
    const DeviceIdCase& c = GetParam();
    const ReadRulesFamily family(Reads(false, c.bankTablesByDeviceId));
    MediaPrinter printer(family);
    // Scripted in every case, so a count of 0 below means that the sequence did not ask, not that
    // the printer could not answer.
    printer.sim.SetD4(kDeviceIdCommand, DeviceIdAnswer(c.description));
    picojson::object out;
    // Fatal, because at("1") below throws when the bank was not cached.
    ASSERT_EQ(printer.Gather(out), PIOErr::OK) << printer.log.Text();
    const std::vector<Bytes> sent = printer.D4Commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kDeviceIdCommand),
              c.bankTablesByDeviceId ? 1 : 0);
    // A copy, since Cache() returns a temporary that ends with this statement.
    const picojson::value bank = printer.Cache().at("1");
    EXPECT_EQ(bank.contains("Kind"), c.decodedItems) << bank.serialize();
    EXPECT_EQ(bank.contains("Label"), c.decodedItems) << bank.serialize();
    // The table is stored as text in all cases; the model decides just whether items are decoded
    // from it.
    EXPECT_TRUE(bank.get("MediaTable").is<std::string>());
}

// The first case describes a model that has items but does not look at it; the third looks and
// finds a model without tables, which is still a successful read.
INSTANTIATE_TEST_SUITE_P(
    Families, BankTablesTest,
    ::testing::Values(DeviceIdCase{"emptyNamesTables", false, TestFamily::kModel, false},
                      DeviceIdCase{"describedModel", true, TestFamily::kModel, true},
                      DeviceIdCase{"describedUnknownModel", true, "ZELKO XX-1 Series", false}),
    [](const ::testing::TestParamInfo<DeviceIdCase>& info) { return info.param.name; });

TEST(BankTablesTest, DeviceIdFailureIsTheResultAndNoBankIsRead) {
    const ReadRulesFamily family(Reads(false, true));
    MediaPrinter printer(family);
    printer.sim.SetD4(kDeviceIdCommand, Text("@ZJL ID\r\nMFG:ZELKO;CMD:ESCPL2,BDC,D4;"));
    picojson::object out;
    const PIOErr rc = printer.Gather(out);
    EXPECT_NE(rc, PIOErr::OK);
    EXPECT_TRUE(printer.log.Has("GatherChangedMediaInfo",
                                std::string("GetDeviceIDString error: ") + PIOErrText(rc)));
    // The device ID is asked for after the list and before the first bank, so its failure ends the
    // read with nothing cached.
    EXPECT_EQ(printer.D4Commands().size(), 2u) << "the media list and the device ID";
    EXPECT_TRUE(printer.Cache().empty());
}

}  // namespace
}  // namespace PrinterLib

// The H41 family's maintenance, information and media operations against
// the simulated H41 printer.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "families/h41/FamilyH41.h"
#include "families/h41/ModelNames.h"
#include "families/h41/VerrinSequenceH41.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/common/Scratch.h"
#include "tests/families/h41/H41Printer.h"

namespace PrinterLib {
namespace {

using h41test::Bytes;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Appends the parts in the order given, so an expected command can be written as its pieces.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Text that does not parse fails the test but still gives an empty object, so the operation runs
// and reports too. Text that parses to something other than an object also gives an empty object,
// without a failure.
picojson::object Json(const std::string& text) {
    picojson::value v;
    const std::string error = picojson::parse(v, text);
    EXPECT_TRUE(error.empty()) << error;
    return v.is<picojson::object>() ? v.get<picojson::object>() : picojson::object();
}

class OperationsH41Test : public ::testing::Test {
protected:
    // Cleaning, nozzle check and media writes are refused unless the stored status is idle, so
    // each test starts from an idle one and stores another where it wants the refusal.
    void SetUp() override { p.printer.StoreStatus(simtest::StatusBlock(simtest::kIdle)); }

    // Takes the operation as a pointer to a member of the base sequence, so the call still reaches
    // the H41 family's own override where there is one.
    PIOErr Run(SequenceOperation op, const std::string& in = "{}") {
        return ((*p.printer.sequence).*op)(*p.printer.io, p.printer.info, *p.printer.spec,
                                           Json(in));
    }
    // Drops the gathered output; the tests that use this look at the result code and the file
    // written.
    PIOErr Info(const std::string& in) {
        picojson::object out;
        return p.printer.sequence->GatherPrinterInfo(*p.printer.io, p.printer.info, *p.printer.spec,
                                                     Json(in), out);
    }
    PIOErr RunWithResult(SequenceGatherOperation op, const std::string& in, picojson::object& out) {
        return ((*p.printer.sequence).*op)(*p.printer.io, p.printer.info, *p.printer.spec, Json(in),
                                           out);
    }
    // The remote-mode blocks received as print jobs, once `expected` are in.
    std::vector<Bytes> Blocks(std::size_t expected) {
        // Jobs reach the simulator on their own time, so it is asked up to 500 times, 10 ms apart,
        // for about five seconds. The list is rebuilt on each turn because Jobs() gives all jobs
        // again. When time runs out the blocks received so far are returned, and the caller's
        // comparison fails on them.
        std::vector<Bytes> blocks;
        for (int wait = 0; wait < 500; ++wait) {
            blocks.clear();
            for (const picojson::value& job : p.printer.sim.Jobs()) {
                if (job.get("block").is<std::string>()) {
                    blocks.push_back(snmptest::Unhex(job.get("block").get<std::string>()));
                }
            }
            if (blocks.size() >= expected) break;
            ::usleep(10000);
        }
        return blocks;
    }
    void Answer(const std::string& command, const std::string& answer) {
        p.printer.sim.Command(R"({"cmd":"h41_answer","command":")" + command + R"(","answer":")" +
                              answer + "\"}");
    }

    h41test::H41Printer p;
};

// ---- Maintenance.

TEST_F(OperationsH41Test, CleaningAndNozzleCheckAreLpdJobs) {
    EXPECT_EQ(Run(&VerrinSequence::CleanNozzle), PIOErr::OK);
    EXPECT_EQ(Run(&VerrinSequence::CheckNozzle), PIOErr::OK);
    // The lengths add up. The first JX counts 0x13, 19 bytes: seven up to and including 0C, then
    // the 12 letters that 0C announces. 1B 00 00 00 leaves remote mode and the (R sequence enters
    // it again, its 08 counting one zero and the seven letters of REMOTE1. The last JX counts five
    // bytes.
    const Bytes job = Join({{'J', 'X', 0x13, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x08, 0x0C},
                            Text("Nozzle Check"),
                            {'N', 'C', 0x02, 0x00, 0x00, 0x00},
                            {0x1B, 0x00, 0x00, 0x00},
                            {0x1B, '(', 'R', 0x08, 0x00, 0x00},
                            Text("REMOTE1"),
                            {'J', 'X', 0x05, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02}});
    // 11, 12, 6, 4, 6, 7 and 9 bytes. This checks the expected job itself before it is compared
    // with what arrived.
    ASSERT_EQ(job.size(), 55u);
    // The cleaning block comes first, as it was sent first. Neither operation goes over the D4
    // channel, which the next check confirms.
    EXPECT_EQ(Blocks(2), (std::vector<Bytes>{{'C', 'H', 0x04, 0x00, 0x00, 0xF0, 0x00, 0x00}, job}));
    EXPECT_TRUE(p.printer.D4Commands().empty());
}

TEST_F(OperationsH41Test, JobsNeedAnIdlePrinter) {
    // Replaces the idle status of SetUp; both operations must see it before they send a job.
    p.printer.StoreStatus(simtest::StatusBlock(simtest::kPrinting));
    EXPECT_EQ(Run(&VerrinSequence::CleanNozzle), PIOErr::PrinterBusy);
    EXPECT_EQ(Run(&VerrinSequence::CheckNozzle), PIOErr::PrinterBusy);
    EXPECT_TRUE(p.printer.sim.Jobs().empty());
}

TEST_F(OperationsH41Test, MediaFeedIsNotSupportedAndSendsNothing) {
    // The printer is idle here, so the refusal comes from the family and not from the busy check.
    EXPECT_EQ(
        Run(&VerrinSequence::SetMediaFeed, R"({"no": 1, "dataLength": 1000, "printLength": 1000})"),
        PIOErr::PrinterNotSupported);
    EXPECT_TRUE(p.printer.D4Commands().empty());
}

TEST_F(OperationsH41Test, StatusSheetOfTheFiveCategoriesWhateverTheModelName) {
    for (const char* model : {"", "ZELKO VT-K4700 Series"}) {
        SCOPED_TRACE(model);
        p.printer.info.SetModelName(zelko::String(model));
        // Clears the recorded requests, so that each round sees only its own commands.
        p.Forget();
        picojson::object out;
        EXPECT_EQ(p.printer.sequence->GatherStatusSheet(*p.printer.io, p.printer.info,
                                                        *p.printer.spec, {}, out),
                  PIOErr::OK);
        std::vector<std::uint8_t> asked;
        for (const Bytes& c : p.printer.D4Commands()) {
            // Picks the six-byte "ss" commands, whose last byte is the category asked for; other
            // commands of the operation are passed over.
            if (c.size() == 6 && c[0] == 's' && c[1] == 's') asked.push_back(c[5]);
        }
        // The order counts as well: the categories are asked for in rising order, and 02, 05 and
        // 06 are not asked for at all.
        EXPECT_EQ(asked, (std::vector<std::uint8_t>{0x00, 0x01, 0x03, 0x04, 0x07}));
        EXPECT_EQ(out.size(), 5u);
    }
}

// ---- Printer information: the main section only.

class InfoFileH41Test : public OperationsH41Test {
protected:
    // Only the directory is made. The file must not exist yet, as gathering refuses a path that is
    // already there.
    InfoFileH41Test() : dir(testutil::MakeScratchDirectory("verrin-h41-info")), path(dir + "/i") {}
    void Sections(const Bytes& main, int chunk, const std::string& quirks = "[]") {
        // The simulator is given a section 20 besides section 10, so a request for it could be
        // answered; the chunk test checks that both commands ask for section 10.
        p.printer.sim.Command(R"({"cmd":"h41_info","sections":{"10":")" + snmptest::Hex(main) +
                              R"(","20":"0102"},"chunk":)" + std::to_string(chunk) +
                              R"(,"quirks":)" + quirks + "}");
    }
    Bytes File() const {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The path is put into the JSON text as it stands, so it must hold no quotes or backslashes.
    PIOErr Gather() { return Info(R"({"filepath":")" + path + "\"}"); }

    // The order of declaration matters: members are initialised in it, and path is made from dir.
    std::string dir, path;
};

TEST_F(InfoFileH41Test, OneSectionInChunksThenThePayload) {
    Bytes section(300);
    // The values run from 0 to 255 and start over, so the chunk at offset 200 begins with 200 and
    // cannot pass for a copy of the first.
    for (std::size_t i = 0; i < section.size(); ++i) section[i] = static_cast<std::uint8_t>(i);
    Sections(section, 200);
    ASSERT_EQ(Gather(), PIOErr::OK);
    const std::vector<Bytes> sent = p.printer.D4Commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][9], 0x10);
    EXPECT_EQ(sent[1][9], 0x10);
    // The second command asks from offset 0xC8, 200, written in four bytes with the low one first.
    // The 300 bytes thus come as 200 and 100.
    EXPECT_EQ(Bytes(sent[1].begin() + 12, sent[1].end()), (Bytes{0xC8, 0, 0, 0}));
    const Bytes file = File();
    // The payload adds 14 bytes after the section; only their number is checked here.
    ASSERT_EQ(file.size(), 300u + 14u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 300), section);
}

TEST_F(InfoFileH41Test, RepeatedOffsetOrEmptyChunkEndsTheLoop) {
    // Both faults strike chunk 1, the second one, as chunks count from 0. The file of the previous
    // round is deleted first, or the second round would end with FileAlreadyExists.
    for (const char* kind : {"repeat_offset", "zero_length"}) {
        SCOPED_TRACE(kind);
        ::unlink(path.c_str());
        Sections(Bytes(300, 7), 200,
                 std::string(R"([{"section": "10", "chunk": 1, "kind": ")") + kind + "\"}]");
        EXPECT_EQ(Gather(), PIOErr::Sequence);
        // The first chunk stays in the file although the operation failed, and the 14 bytes of
        // payload are not added.
        EXPECT_EQ(File().size(), 200u) << "no payload";
    }
}

TEST_F(InfoFileH41Test, ExistingPathIsRefusedWithNothingSent) {
    std::ofstream(path) << "x";
    EXPECT_EQ(Gather(), PIOErr::FileAlreadyExists);
    EXPECT_TRUE(p.printer.D4Commands().empty());
    // The link points to nothing, so a check that follows links would find no file. It must count
    // as existing all the same.
    ASSERT_EQ(::symlink("/nowhere", (dir + "/link").c_str()), 0);
    EXPECT_EQ(Info(R"({"filepath":")" + dir + "/link\"}"), PIOErr::FileAlreadyExists);
    EXPECT_EQ(Info(R"({"filepath": 5})"), PIOErr::BadArguments);
}

// ---- Media.

const char* const kBank = R"({
    "BaseMedia": 258, "PlatenGap": 2, "DryTime": 3.9, "Tension": 4, "PaperSuction": 5,
    "RemoveSkew": 6, "AfterHeaterTemperature": 7, "RollSetting": 8, "PressureRollerLoad": 9,
    "MediaID": 258, "ColorShadingReduction": 10, "CarriageMovement": 11, "MediaName": "Gloss"})";

// Builds the write expected for kBank. DryTime 3.9 gives 03, its fraction dropped; base media 258
// gives 02 in item 01, with 01 in item 26, and the media ID fills the four bytes of item 24.
Bytes ParameterWrite(std::uint8_t bank) {
    const Bytes items = {0x01, 0x01, 0x02, 0x03, 0x01, 0x02, 0x04, 0x01, 0x03, 0x06, 0x01,
                         0x04, 0x07, 0x01, 0x05, 0x08, 0x01, 0x06, 0x0B, 0x01, 0x07, 0x11,
                         0x01, 0x08, 0x14, 0x01, 0x09, 0x24, 0x04, 0x02, 0x01, 0x00, 0x00,
                         0x26, 0x01, 0x01, 0x4A, 0x01, 0x0A, 0x4B, 0x01, 0x0B};
    Bytes name = Text("Gloss");
    // Fills the five letters up to the 60 bytes of the field with zeros.
    name.resize(60, 0);
    // 8 + 42 + 2 + 60 is 112, which fits the low length byte. The high one is written as 0, so
    // this helper only serves up to 255.
    const std::size_t n = 8 + items.size() + 2 + 60;
    return Join({{'e', 'x', static_cast<std::uint8_t>(n), 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00,
                  bank, 0x00},
                 items,
                 {0x23, 0x3C},
                 name});
}

TEST_F(OperationsH41Test, SetMediaSendsTheParametersWithTheNameThenTheBackup) {
    // The keys come in neither numeric nor text order, and "version" is no bank. As text "10"
    // sorts before "2", yet the writes must go out as 2, 3, 10. The insert at position 1 puts
    // MediaTable just after the bank's opening brace.
    const std::string request = std::string(R"({"version": 1, "10": )") + kBank +
                                R"(, "2": {"reset": true}, "3": )" +
                                std::string(kBank).insert(1, R"("MediaTable": "AQID", )") + "}";
    ASSERT_EQ(Run(&VerrinSequence::SetMedia, request), PIOErr::OK);
    // The last byte is the bank number with the top bit set: 0x80 and 2 make 0x82.
    const Bytes reset2 = {'e', 'x', 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x82};
    // "AQID" is Base64 for 01 02 03. The length 0x0B is eight bytes up to and including 80, and
    // these three. The 80 after the bank number tells it from the parameter write, which has 00
    // there.
    const Bytes backup3 = {'e',  'x',  0x0B, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x1B, 0x00, 0x03, 0x80, 0x01, 0x02, 0x03};
    EXPECT_EQ(p.printer.D4Commands(),
              (std::vector<Bytes>{reset2, ParameterWrite(3), backup3, ParameterWrite(10)}));
}

// A MediaTable that is not a string counts as no backup, and the bank is still written. This
// differs from a string that is not Base64, which spoils the whole request in the next test.
TEST_F(OperationsH41Test, SetMediaWritesABankWhoseMediaTableIsNoTextWithoutBackup) {
    for (const char* table : {"5", "null", "{}"}) {
        SCOPED_TRACE(table);
        p.Forget();
        const std::string request =
            std::string(R"({"3": )") +
            std::string(kBank).insert(1, std::string(R"("MediaTable": )") + table + ", ") + "}";
        ASSERT_EQ(Run(&VerrinSequence::SetMedia, request), PIOErr::OK);
        EXPECT_EQ(p.printer.D4Commands(), std::vector<Bytes>{ParameterWrite(3)});
    }
}

TEST_F(OperationsH41Test, SetMediaChecksTheWholeRequestFirst) {
    // The faults are, in turn: missing settings, a bank above 50, a bank number with a leading
    // zero, a reset of false without settings, backup text that is not Base64, and a number for
    // the name. Where a good bank 1 comes along, it must not be written either.
    for (const std::string& request :
         {std::string(R"({"1": )") + kBank + R"(, "2": {"PlatenGap": 1}})",
          std::string(R"({"1": )") + kBank + R"(, "51": {}})",
          std::string(R"({"07": {"reset": true}})"),
          std::string(R"({"1": )") + kBank + R"(, "2": {"reset": false}})",
          std::string(R"({"1": )") + std::string(kBank).insert(1, R"("MediaTable": "@@", )") + "}",
          std::string(R"({"1": )") +
              std::string(kBank).replace(std::string(kBank).find("\"Gloss\""), 7, "7") + "}"}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(Run(&VerrinSequence::SetMedia, request), PIOErr::BadArguments);
    }
    // Nothing clears the recorded commands between the rounds, so this one check covers all six
    // requests.
    EXPECT_TRUE(p.printer.D4Commands().empty());
}

TEST_F(OperationsH41Test, RefusedOrBusyWriteEndsTheRequest) {
    const std::string request = std::string(R"({"1": )") + kBank + R"(, "2": )" + kBank + "}";
    // A busy answer to the write is a PrinterReply error like the other two. PrinterBusy is kept
    // for a stored status that is not idle, as the end of this test shows.
    for (const auto& [kind, expected] :
         std::vector<std::pair<std::string, PIOErr>>{{"bare_na", PIOErr::PrinterReply},
                                                     {"malformed", PIOErr::PrinterReply},
                                                     {"busy", PIOErr::PrinterReply}}) {
        SCOPED_TRACE(kind);
        p.Forget();
        p.printer.sim.Command(R"({"cmd":"h41_media_fault","op":"write_parameters","kind":")" +
                              kind + "\"}");
        EXPECT_EQ(Run(&VerrinSequence::SetMedia, request), expected);
        // The first write gets the faulty answer, so its command is the only one sent.
        EXPECT_EQ(p.printer.D4Commands().size(), 1u) << "bank 2 is not written";
    }
    p.printer.StoreStatus(simtest::StatusBlock(simtest::kPrinting));
    EXPECT_EQ(Run(&VerrinSequence::SetMedia, request), PIOErr::PrinterBusy);
}

TEST_F(OperationsH41Test, BankReadHasTheFamilysItems) {
    picojson::object out;
    picojson::array banks = {picojson::value(3.0)};
    ASSERT_EQ(
        p.printer.sequence->GatherChangedMediaInfo(*p.printer.io, *p.printer.spec, banks, out),
        PIOErr::OK);
    const picojson::object& bank = out.at("3").get<picojson::object>();
    EXPECT_EQ(bank.size(), 15u);
    EXPECT_EQ(bank.at("MediaName").get<std::string>(), "H41 Bank 03");
    // The simulator's ID for bank 3 ends in 03, so a mix-up of banks would show in it as in the
    // name.
    EXPECT_EQ(bank.at("MediaID").get<double>(), 0x4103);
    EXPECT_EQ(bank.at("No").get<double>(), 3);

    // Item 4B is CarriageMovement. Without it the answer is incomplete, and the read must fail
    // instead of giving the bank with a setting left out.
    p.printer.sim.Command(R"({"cmd":"h41_media_bank","bank":4,"remove":["4b"]})");
    banks = {picojson::value(4.0)};
    EXPECT_EQ(
        p.printer.sequence->GatherChangedMediaInfo(*p.printer.io, *p.printer.spec, banks, out),
        PIOErr::PrinterReply);
    EXPECT_TRUE(p.printer.log.Has("GatherChangedMediaInfo", "Not found CarriageMovement"));
    // Nothing of the incomplete bank may reach the output, not even the settings that were found.
    EXPECT_EQ(out.count("4"), 0u);
}

TEST_F(OperationsH41Test, DefaultMediaOfTheThirtyByteBlock) {
    picojson::object out;
    ASSERT_EQ(
        RunWithResult(&VerrinSequence::GetDefaultMediaInfoCache, R"({"baseMedia": "all"})", out),
        PIOErr::OK);
    // "all" stands for base media 1 and 2 in this family, each a member under its number.
    ASSERT_EQ(out.size(), 2u);
    const picojson::object& two = out.at("2").get<picojson::object>();
    EXPECT_EQ(two.size(), 11u);
    EXPECT_EQ(two.at("BaseMedia").get<double>(), 2);
    EXPECT_EQ(two.at("PlatenGap").get<double>(), 2);
    EXPECT_EQ(
        RunWithResult(&VerrinSequence::GetDefaultMediaInfoCache, R"({"baseMedia": [3]})", out),
        PIOErr::PrinterReply);
}

// The cached default media, without printer I/O: "all" is base media 1
// and 2; a bad entry ends the list, what came before it staying done.
struct CollectCase {
    const char* request;
    PIOErr result;
    const char* out;      // the keys, in order
    const char* missing;  // serialised
};

// Entries are taken in order. In [2, 1.7, 3] the 1.7 is cut to 1, which is cached, while 2 and 3
// are noted as missing. In [1, "x", 2] the text ends the list, so 2 is not even noted as missing.
// "ALL" is refused, as the word must match in case, and so is a bare 1, which is no list.
TEST(CollectBaseMediaH41Test, CachedNumbersAndMissingOnes) {
    const CollectCase cases[] = {
        {R"({"baseMedia": "all"})", PIOErr::OK, "1", "[2]"},
        {R"({"baseMedia": [2, 1.7, 3]})", PIOErr::OK, "1", "[2,3]"},
        {R"({"baseMedia": []})", PIOErr::OK, "", "[]"},
        {R"({"baseMedia": [1, "x", 2]})", PIOErr::BadArguments, "1", "[]"},
        {R"({"baseMedia": [2, null]})", PIOErr::BadArguments, "", "[2]"},
        {R"({})", PIOErr::BadArguments, "", "[]"},
        {R"({"baseMedia": "ALL"})", PIOErr::BadArguments, "", "[]"},
        {R"({"baseMedia": 1})", PIOErr::BadArguments, "", "[]"},
    };
    static const FamilyH41 family;
    // The sequence is used directly, with neither I/O nor command catalogue: the function reads
    // only the request and the cached information.
    VerrinSequenceH41 sequence(family);
    PrinterInfo info("H41SERIAL");
    info.SetModelName(zelko::String(ModelNameH41));
    // A member that is not an object is no cached medium.
    info.SetValue("baseMedia", Json(R"({"1": {"BaseMedia": 1}, "2": true})"));
    for (const CollectCase& c : cases) {
        // Fresh for each case, because a refused request also leaves behind what it had collected.
        picojson::array missing;
        picojson::object out;
        EXPECT_EQ(sequence.CollectBaseMediaInfo(info, Json(c.request), missing, out), c.result)
            << c.request;
        std::string keys;
        for (const auto& member : out) keys += (keys.empty() ? "" : ",") + member.first;
        EXPECT_EQ(keys, c.out) << c.request;
        EXPECT_EQ(picojson::value(missing).serialize(), c.missing) << c.request;
        // The keys alone would not show that the cached object itself was handed over.
        if (!out.empty()) {
            EXPECT_EQ(out.at("1").serialize(), R"({"BaseMedia":1})");
        }
    }
}

TEST_F(OperationsH41Test, MediaListOfFiftyBanks) {
    picojson::object out;
    ASSERT_EQ(p.printer.sequence->GatherMediaInfo(*p.printer.io, nullptr, p.printer.info,
                                                  *p.printer.spec, out),
              PIOErr::OK);
    // The same count the reply catalogue insists on, 0x32 in the answer.
    EXPECT_EQ(out.at("media").get<picojson::array>().size(), 50u);
    // A list of another length fits no answer.
    p.printer.sim.Command(R"({"cmd":"h41_media_list","length":10})");
    EXPECT_EQ(p.printer.sequence->GatherMediaInfo(*p.printer.io, nullptr, p.printer.info,
                                                  *p.printer.spec, out),
              PIOErr::PrinterReply);
}

}  // namespace
}  // namespace PrinterLib

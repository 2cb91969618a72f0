/*
 * Runs GatherPrinterInfo against a simulated printer and checks the file it writes: the bytes of
 * section 10h, those of section 20h, then a date payload. A fixture test loads the simulator
 * through Sections, starts the copy through Gather, and compares the result code, the file and the
 * D4 requests the simulator received. Together the tests pin the order of work: an unusable path
 * answers before the first request, and a copy that breaks off keeps the bytes already written.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <iterator>
#include <string>

#include "PrinterLib/PrinterInfoPayload.h"
#include "PrinterLib/VerrinSequence.h"
#include "tests/PrinterLib/InformationChunk.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/common/Scratch.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened reads as empty, so an empty result does not tell a missing file
// from an empty one.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using testutil::ChunkRequest;

// Byte i is seed + 7 * i modulo 256, which repeats only after 256 bytes. In Pattern(300, 1) offset
// 0 holds 1 and offset 254 holds 243, so a chunk written twice or out of place shows up.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
    return out;
}

TEST(PrinterInfoPayloadTest, DateBytesThenTheTag) {
    const DateTime when = simtest::ExampleTime();
    // Each date field takes one byte here and four in the wide form, low byte first: 0x0E here is
    // 14, 0, 0, 0 there.
    Bytes expected = {0x19, 0x03, 0x0E, 0x0A, 0x14, 0x1E};
    const Bytes tag = simtest::Bytes("QDF22E0 ");
    expected.insert(expected.end(), tag.begin(), tag.end());
    EXPECT_EQ(BuildPrinterInfoPayload(when), expected);

    Bytes wide = {0xE9, 0x07, 0, 0, 3, 0, 0, 0, 14, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0};
    wide.insert(wide.end(), tag.begin(), tag.end());
    EXPECT_EQ(BuildWidePrinterInfoPayload(when), wide);
}

// The information file: sections 10h and 20h from the k47_ops printer.
class InfoFileTest : public ::testing::Test {
protected:
    InfoFileTest() : dir(testutil::MakeScratchDirectory("verrin-info")), path(dir + "/info.bin") {}
    ~InfoFileTest() override { boost::filesystem::remove_all(dir); }

    // The quirks go into the command as they are, so they must already be the text of a JSON
    // array.
    void Sections(const Bytes& first, const Bytes& second, const std::string& quirks = "[]") {
        printer.sim.Command(R"({"cmd":"k47_info","sections":{"10":")" + snmptest::Hex(first) +
                            R"(","20":")" + snmptest::Hex(second) + R"("},"quirks":)" + quirks +
                            "}");
    }
    // Takes a JSON value rather than a string so that a test can pass a number or null; out must
    // stay empty on success and failure alike.
    PIOErr Gather(const picojson::value& filepath) {
        picojson::object out;
        const PIOErr rc = printer.sequence->GatherPrinterInfo(
            *printer.io, printer.info, *printer.spec, {{"filepath", filepath}}, out);
        EXPECT_TRUE(out.empty());
        return rc;
    }
    PIOErr Gather() { return Gather(picojson::value(path)); }

    simtest::SimulatedPrinter printer{{"k47_ops"}};
    // Must stay above path, which is built from it: members are initialised in the order of their
    // declaration.
    std::string dir;
    std::string path;
};

TEST_F(InfoFileTest, SectionsInChunksThenThePayload) {
    // 300 bytes take two chunks; 254 bytes exactly one.
    const Bytes first = Pattern(300, 1), second = Pattern(254, 2);
    Sections(first, second);
    // The payload holds the time of the copy down to the second, so the clock is read on both
    // sides and either reading may match.
    const DateTime before = DateTime::Now();
    ASSERT_EQ(Gather(), PIOErr::OK);
    const DateTime after = DateTime::Now();
    // Section 10h is asked again at offset 254 for its last 46 bytes. Section 20h ends on a full
    // chunk, and no empty request follows it.
    EXPECT_EQ(printer.D4Commands(),
              (std::vector<Bytes>{ChunkRequest(0x10, 0), ChunkRequest(0x10, 254),
                                  ChunkRequest(0x20, 0)}));
    const Bytes file = ReadFile(path);
    // The payload's 14 bytes are six of date and eight of tag.
    ASSERT_EQ(file.size(), 300u + 254u + 14u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 300), first);
    EXPECT_EQ(Bytes(file.begin() + 300, file.begin() + 554), second);
    const Bytes payload(file.begin() + 554, file.end());
    EXPECT_TRUE(payload == BuildPrinterInfoPayload(before) ||
                payload == BuildPrinterInfoPayload(after));
}

TEST_F(InfoFileTest, SomethingAtThePathIsNeverTouched) {
    const std::string target = dir + "/target";
    std::ofstream(path) << "mine";
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
    // The link dangles: a check that follows links would find nothing there, and opening through
    // it would create target.
    ASSERT_EQ(::symlink(target.c_str(), (dir + "/link").c_str()), 0);
    Sections(Pattern(10, 1), Pattern(10, 2));
    for (const std::string& p : {path, dir + "/sub", dir + "/link"}) {
        EXPECT_EQ(Gather(picojson::value(p)), PIOErr::FileAlreadyExists) << p;
    }
    EXPECT_EQ(ReadFile(path), simtest::Bytes("mine"));
    EXPECT_FALSE(boost::filesystem::exists(target));
    EXPECT_TRUE(printer.D4Commands().empty());
}

TEST_F(InfoFileTest, BadPathsAnswerBeforeAnythingIsSent) {
    EXPECT_EQ(Gather(picojson::value(5.0)), PIOErr::BadArguments);
    EXPECT_EQ(Gather(picojson::value()), PIOErr::BadArguments);
    // A C string ends at the NUL, so a path passed on unchecked would create info.bin itself; the
    // next check rules that out.
    EXPECT_EQ(Gather(picojson::value(path + std::string(1, '\0') + ".x")), PIOErr::BadArguments);
    EXPECT_FALSE(boost::filesystem::exists(path));
    EXPECT_EQ(Gather(picojson::value(dir + "/missing/info.bin")), PIOErr::WriteFile);
    EXPECT_TRUE(printer.D4Commands().empty());
}

TEST_F(InfoFileTest, BrokenChunkSequencesEndTheCopyAndKeepWhatCame) {
    struct Case {
        const char* quirk;
        PIOErr expected;
        std::size_t requests;
    };
    const Case cases[] = {
        {R"([{"section":"10","chunk":1,"kind":"repeat_offset"}])", PIOErr::Sequence, 2},
        {R"([{"section":"10","chunk":1,"kind":"zero_length"}])", PIOErr::Sequence, 2},
        {R"([{"section":"10","chunk":1,"kind":"na"}])", PIOErr::PrinterReply, 2},
    };
    const Bytes first = Pattern(600, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quirk);
        // A file left by the case before would answer FileAlreadyExists, and the request count
        // below is for one case.
        boost::filesystem::remove(path);
        printer.sim.Command(R"({"cmd":"clear"})");
        Sections(first, Pattern(10, 4), c.quirk);
        EXPECT_EQ(Gather(), c.expected);
        EXPECT_EQ(printer.D4Commands().size(), c.requests);
        // Chunks count from zero: the first 254 bytes arrive, the second request fails, and
        // neither section 20h nor the payload follows.
        EXPECT_EQ(ReadFile(path), Bytes(first.begin(), first.begin() + 254));
    }
    EXPECT_TRUE(printer.log.Has("GatherPrinterInfo", "error ReplyResult NA"));
}

TEST_F(InfoFileTest, SilentPrinterIsTheSendFailure) {
    Sections(Pattern(10, 1), Pattern(10, 2));
    printer.sim.Fault("d4", "drop");
    EXPECT_EQ(Gather(), PIOErr::PrinterReply);
    // An NA reply gives the same PIOErr as silence; the log text tells them apart.
    EXPECT_TRUE(printer.log.Has("GatherPrinterInfo", "error PIOErr::PrinterReply"));
    EXPECT_TRUE(ReadFile(path).empty());
}

}  // namespace
}  // namespace PrinterLib

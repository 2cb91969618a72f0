/*
 * Runs maintenance operations on a simulated printer and compares the bytes that reach it with
 * fixed expectations. Commands can travel through the SNMP tunnel, as a print job or over D4, and
 * the simulator records each route apart, so a test can also show that a route stayed unused. The
 * fixture stores an idle status first, because a busy one ends an operation early. The information
 * file tests add a scratch directory and read back what was written there.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "families/k58/ModelNames.h"
#include "tests/PrinterLib/InformationChunk.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/common/Scratch.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The value must hold a JSON string, which is why JobBlocks tests the type before it calls this.
Bytes Unhex(const picojson::value& hex) { return snmptest::Unhex(hex.get<std::string>()); }

// A K58 family printer (k58_printer) with its maintenance answers
// (k58_ops).
class MaintenanceK58Test : public ::testing::Test {
protected:
    explicit MaintenanceK58Test(const std::string& model = ModelNameK58)
        : printer({"k58_printer", "k58_ops"}, model) {
        printer.StoreStatus(simtest::StatusBlock(simtest::kIdle));
    }

    // Takes a pointer to member, so one helper serves the operations that share this signature;
    // the default `in` is a request without members.
    PIOErr Run(SequenceOperation op, const picojson::object& in = {}) {
        return ((*printer.sequence).*op)(*printer.io, printer.info, *printer.spec, in);
    }
    // The remote-mode blocks that arrived through the SNMP command tunnel.
    std::vector<Bytes> TunnelBlocks() {
        std::vector<Bytes> blocks;
        for (const picojson::value& r : printer.sim.Requests("remote")) {
            const Bytes payload = Unhex(r.get("command"));
            // The first four bytes come before the block and are dropped, so that the result
            // starts at the command letters, as in 'C', 'H'. The payload must be at least four
            // bytes long.
            blocks.emplace_back(payload.begin() + 4, payload.end());
        }
        return blocks;
    }
    // The remote-mode blocks of the print jobs, once `expected` are complete.
    std::vector<Bytes> JobBlocks(std::size_t expected) {
        std::vector<Bytes> blocks;
        // Jobs may complete after the operation has returned, so this polls up to 500 times with
        // 10 ms between, about five seconds. On a timeout the blocks found so far are returned and
        // the caller's comparison fails.
        for (int wait = 0; wait < 500; ++wait) {
            // Each pass rebuilds the list, so a job seen on an earlier pass is not counted twice.
            blocks.clear();
            for (const picojson::value& job : printer.sim.Jobs()) {
                if (job.get("block").is<std::string>()) blocks.push_back(Unhex(job.get("block")));
            }
            if (blocks.size() >= expected) break;
            ::usleep(10000);
        }
        return blocks;
    }

    simtest::SimulatedPrinter printer;
};

// Same simulator modules as the K58 fixture; only the stored model differs, so a different route
// or command comes from the model name.
class MaintenanceK63Test : public MaintenanceK58Test {
protected:
    MaintenanceK63Test() : MaintenanceK58Test(ModelNameK63) {}
};

TEST_F(MaintenanceK58Test, CleaningIsOneTunnelledRequest) {
    EXPECT_EQ(Run(&VerrinSequence::CleanNozzle), PIOErr::OK);
    // The bytes 02 00 after the letters match the two bytes that follow; the K63 form has 04 00
    // and four bytes.
    EXPECT_EQ(TunnelBlocks(), std::vector<Bytes>({{'C', 'H', 0x02, 0x00, 0x00, 0xF0}}));
    EXPECT_TRUE(printer.sim.Jobs().empty());
    EXPECT_TRUE(printer.D4Commands().empty());
}

TEST_F(MaintenanceK58Test, UnansweredTunnelIsTheSendResult) {
    printer.sim.Command(R"({"cmd":"k58_remote","answer":"silent"})");
    const PIOErr rc = Run(&VerrinSequence::CleanNozzle);
    EXPECT_EQ(rc, PIOErr::PrinterReply);
    // The expected line is built from the returned code, which ties the log text to the result the
    // caller gets.
    EXPECT_TRUE(printer.log.Has("CleanNozzle", std::string("error ") + PIOErrText(rc)));
}

TEST_F(MaintenanceK63Test, CleaningIsAJobWithTheExtendedCommand) {
    EXPECT_EQ(Run(&VerrinSequence::CleanNozzle), PIOErr::OK);
    EXPECT_EQ(JobBlocks(1), std::vector<Bytes>({{'C', 'H', 0x04, 0x00, 0x00, 0xF0, 0x00, 0x00}}));
    EXPECT_TRUE(TunnelBlocks().empty());
}

TEST_F(MaintenanceK58Test, NozzleCheckDemandsATextMode) {
    for (const picojson::value& mode : {picojson::value(), picojson::value(1.0)}) {
        picojson::object in;
        // A null stands for a request with no mode at all, so the loop covers a missing mode and a
        // numeric one.
        if (!mode.is<picojson::null>()) in["mode"] = mode;
        EXPECT_EQ(Run(&VerrinSequence::CheckNozzle, in), PIOErr::BadArguments) << mode.serialize();
    }
    EXPECT_TRUE(printer.sim.Requests().empty());
    // Any text, the same job.
    EXPECT_EQ(Run(&VerrinSequence::CheckNozzle, {{"mode", picojson::value("auto")}}), PIOErr::OK);
    EXPECT_EQ(Run(&VerrinSequence::CheckNozzle, {{"mode", picojson::value("home")}}), PIOErr::OK);
    const std::vector<Bytes> jobs = JobBlocks(2);
    // Ends the test here if a job is absent, before the indexing below.
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0], jobs[1]);
    EXPECT_EQ(jobs[0].size(), 67u);
    // A busy printer is busy before the mode is looked at.
    printer.StoreStatus(simtest::StatusBlock(simtest::kPrinting));
    // The request has no mode, which would be BadArguments on an idle printer, so PrinterBusy
    // shows that the status is checked first.
    EXPECT_EQ(Run(&VerrinSequence::CheckNozzle), PIOErr::PrinterBusy);
}

// ---- The information file: section 10h alone.

Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes bytes(n);
    // Wraps modulo 256 and repeats only after 256 bytes, so chunks taken at different offsets
    // differ. With seed 3 the bytes at 0, 254 and 508 are 3, 245 and 231.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// A chunk of the main section, the one the K58 reads.
Bytes ChunkRequest(std::uint32_t offset) { return testutil::ChunkRequest(0x10, offset); }

// Stream buffer iterators keep whitespace bytes, which formatted reading would skip. A file that
// cannot be opened gives an empty result.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class InfoFileK58Test : public MaintenanceK58Test {
protected:
    InfoFileK58Test() : dir(testutil::MakeScratchDirectory("verrin-k58-info")), path(dir + "/i") {}
    ~InfoFileK58Test() override { boost::filesystem::remove_all(dir); }

    // Section 20 is filled too, so reading it would show up as an extra command. `quirks` is
    // pasted in as raw JSON and must be an array.
    void Section(const Bytes& data, const std::string& quirks = "[]") {
        printer.sim.Command(R"({"cmd":"k58_info","sections":{"10":")" + snmptest::Hex(data) +
                            R"(","20":"0102"},"quirks":)" + quirks + "}");
    }
    PIOErr Gather() {
        picojson::object out;
        return printer.sequence->GatherPrinterInfo(*printer.io, printer.info, *printer.spec,
                                                   {{"filepath", picojson::value(path)}}, out);
    }

    // Must stay declared before `path`, whose initializer uses it. The directory is created, but
    // the file is only named, since Gather refuses a path that exists.
    std::string dir;
    std::string path;
};

TEST_F(InfoFileK58Test, OneSectionInChunksThenThePayload) {
    const Bytes data = Pattern(600, 3);
    Section(data);
    ASSERT_EQ(Gather(), PIOErr::OK);
    // 600 bytes at 254 a chunk need offsets 0, 254 and 508, the last chunk holding 92 bytes.
    EXPECT_EQ(printer.D4Commands(),
              (std::vector<Bytes>{ChunkRequest(0), ChunkRequest(254), ChunkRequest(508)}));
    const Bytes file = ReadFile(path);
    // The 14 bytes after the section are checked by count only.
    ASSERT_EQ(file.size(), 600u + 14u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 600), data);
}

TEST_F(InfoFileK58Test, ChunksThatDoNotContinueEndTheFile) {
    for (const char* kind : {"repeat_offset", "zero_length"}) {
        SCOPED_TRACE(kind);
        // The previous pass leaves its partial file behind, and that would end the next Gather
        // with FileAlreadyExists.
        boost::filesystem::remove(path);
        Section(Pattern(600, 3),
                std::string(R"([{"section":"10","chunk":1,"kind":")") + kind + "\"}]");
        EXPECT_EQ(Gather(), PIOErr::Sequence);
        // Chunk 1 is the second one, so the 254 bytes of the first are already in the file and
        // stay there.
        EXPECT_EQ(ReadFile(path).size(), 254u);
    }
    boost::filesystem::remove(path);
    Section(Pattern(600, 3), R"([{"section":"10","chunk":1,"kind":"na"}])");
    EXPECT_EQ(Gather(), PIOErr::PrinterReply);
    // Something at the path: nothing sent, nothing touched.
    printer.sim.Command(R"({"cmd":"clear"})");
    EXPECT_EQ(Gather(), PIOErr::FileAlreadyExists);
    EXPECT_TRUE(printer.D4Commands().empty());
}

}  // namespace
}  // namespace PrinterLib

namespace PrinterLib {
namespace {

TEST(LongTermInfoK58Test, FailureZeroesOnlyTheFirstCounter) {
    simtest::SimulatedPrinter printer({"k58_printer", "k58_status"});
    printer.sim.Command(R"({"cmd":"k58_script","states":[{"long_term":[1,16,3]}]})");
    NoticeCleaningInfo counters{9, 9, 9};
    ASSERT_EQ(printer.sequence->GetLongTermInfo(*printer.io, *printer.spec, counters), PIOErr::OK);
    EXPECT_EQ(counters, (NoticeCleaningInfo{1, 16, 3}));

    printer.sim.Command(R"({"cmd":"k58_script","states":[{"long_term":null}]})");
    // Three different values show which counter a failed read changes: 9 becomes 0, while 8 and 7
    // stay.
    counters = NoticeCleaningInfo{9, 8, 7};
    EXPECT_EQ(printer.sequence->GetLongTermInfo(*printer.io, *printer.spec, counters),
              PIOErr::PrinterReply);
    EXPECT_EQ(counters, (NoticeCleaningInfo{0, 8, 7}));
    EXPECT_TRUE(printer.log.Has("GetLongTermInfo", "Parse error ReplyResult NA"))
        << printer.log.Text();
    EXPECT_FALSE(printer.log.Has("GetLongTermInfo", "Request:")) << printer.log.Text();
}

}  // namespace
}  // namespace PrinterLib

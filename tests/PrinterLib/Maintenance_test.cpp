/*
 * Runs nozzle cleaning, the nozzle check and the heater preheat against a simulated printer and
 * compares the bytes that arrive, the returned code and the log. A test first stores a printer
 * status, then calls an operation through the fixture's Run, and reads the received jobs back with
 * Blocks. The status has to be stored before the run, since these operations answer PrinterBusy
 * unless the printer counts as idle. The last test swaps in a sequence and a family of its own to
 * show that their data changes the job and the preheat rules.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "PrinterLib/VerrinSequence.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/ProgramFamily.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/PrinterLib/TestFamily.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kCleaning = {0x43, 0x48, 0x02, 0x00, 0x00, 0xF0};

// The nozzle-check job as the printer is to read it.
Bytes NozzleCheckJob() {
    // The pieces are 11, 12, 7, 6, 4, 5, 13 and 9 bytes long, 67 together. The last test cuts two
    // of them out by offset, so a change of length here moves those offsets too.
    Bytes job = {0x4A, 0x58, 0x13, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x08, 0x0C};
    const Bytes name = simtest::Bytes("Nozzle Check");
    job.insert(job.end(), name.begin(), name.end());
    for (const Bytes& part :
         {Bytes{0x50, 0x50, 0x03, 0x00, 0x00, 0x03, 0x00},
          Bytes{0x4E, 0x43, 0x02, 0x00, 0x00, 0x00}, Bytes{0x1B, 0x00, 0x00, 0x00},
          Bytes{0x0D, 0x0A, 0x0C, 0x1B, 0x40},
          Bytes{0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'},
          Bytes{0x4A, 0x58, 0x05, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02}}) {
        job.insert(job.end(), part.begin(), part.end());
    }
    return job;
}

class MaintenanceTest : public ::testing::Test {
protected:
    // The remote-mode blocks the printer received as print jobs, once
    // `expected` of them are complete (the printer reads a job to its end
    // after the agent has let go of it).
    std::vector<Bytes> Blocks(std::size_t expected) {
        std::vector<Bytes> blocks;
        // At most 500 pauses of 10 ms, about five seconds. After that whatever has arrived is
        // returned, so a missing job shows as a failed comparison and not as a hang.
        for (int wait = 0; wait < 500; ++wait) {
            // Each pass reads the whole job list again, so the blocks of the previous pass are
            // dropped first; otherwise one job would be counted repeatedly.
            blocks.clear();
            for (const picojson::value& job : printer.sim.Jobs()) {
                if (job.get("block").is<std::string>()) {
                    blocks.push_back(snmptest::Unhex(job.get("block").get<std::string>()));
                }
            }
            if (blocks.size() >= expected) break;
            ::usleep(10000);
        }
        return blocks;
    }
    // The sequence is fetched from the fixture at each call, so a test may replace
    // printer.sequence beforehand and the operation then runs on the replacement.
    PIOErr Run(SequenceOperation op) {
        return ((*printer.sequence).*op)(*printer.io, printer.info, *printer.spec, {});
    }

    simtest::SimulatedPrinter printer{{"k47_ops"}};
};

TEST_F(MaintenanceTest, IdlePrinterReceivesEachJobAsOneBlock) {
    printer.StoreStatus(simtest::StatusBlock(simtest::kIdle));
    EXPECT_EQ(Run(&VerrinSequence::CleanNozzle), PIOErr::OK);
    EXPECT_EQ(Run(&VerrinSequence::CheckNozzle), PIOErr::OK);
    const Bytes job = NozzleCheckJob();
    ASSERT_EQ(job.size(), 67u);
    EXPECT_EQ(Blocks(2), (std::vector<Bytes>{kCleaning, job}));
    EXPECT_TRUE(printer.D4Commands().empty());
}

TEST_F(MaintenanceTest, JobsNeedAnIdlePrinter) {
    for (SequenceOperation op : {&VerrinSequence::CleanNozzle, &VerrinSequence::CheckNozzle}) {
        // Cleared again for each operation, because the round before left the printing status
        // behind. Having no status at all counts as busy too.
        printer.info.SetStatusReply(nullptr);
        EXPECT_EQ(Run(op), PIOErr::PrinterBusy);
        printer.StoreStatus(simtest::StatusBlock(simtest::kPrinting));
        EXPECT_EQ(Run(op), PIOErr::PrinterBusy);
    }
    EXPECT_TRUE(printer.sim.Jobs().empty());
    // A refusal for a busy printer leaves no log line, unlike the failed send in the next test.
    EXPECT_TRUE(printer.log.Lines().empty());
}

TEST_F(MaintenanceTest, RefusedJobIsTheSendResult) {
    printer.StoreStatus(simtest::StatusBlock(simtest::kIdle));
    printer.sim.Fault("lpd", "refuse", 0, -1, 1);
    const PIOErr cleaning = Run(&VerrinSequence::CleanNozzle);
    const PIOErr check = Run(&VerrinSequence::CheckNozzle);
    EXPECT_NE(cleaning, PIOErr::OK);
    // The exact code is left open: it must not be OK, must be the same for both jobs, and its text
    // must be logged under each operation's name.
    EXPECT_EQ(check, cleaning);
    const std::string line = std::string("error ") + PIOErrText(cleaning);
    EXPECT_TRUE(printer.log.Has("CleanNozzle", line));
    EXPECT_TRUE(printer.log.Has("CheckNozzle", line));
}

// A family that changes only the data of these operations: its sequence's
// job without paper path and reset, a preheat for an idle printer whose
// answer is not looked at.
class PartsFamily : public testutil::TestFamily {
public:
    PartsFamily() {
        PreheatPolicy policy;
        policy.needsIdle = true;
        policy.matchesAnswer = false;
        UsePreheatPolicy(policy);
    }
};

class PartsSequence : public VerrinSequence {
public:
    using VerrinSequence::VerrinSequence;

protected:
    std::vector<NozzleCheckPart> NozzleCheckParts() const override {
        return {NozzleCheckPart::JobName, NozzleCheckPart::Pattern, NozzleCheckPart::ExitRemoteMode,
                NozzleCheckPart::EnterRemoteMode, NozzleCheckPart::EndOfJob};
    }
};

TEST_F(MaintenanceTest, FamilyPartsMakeTheJobAndThePreheat) {
    // Static, so that it outlives the sequence built from it, which the fixture destroys only
    // after the test body has returned.
    static const PartsFamily family;
    printer.sequence = std::make_unique<PartsSequence>(family);
    printer.StoreStatus(simtest::StatusBlock(simtest::kIdle));
    EXPECT_EQ(Run(&VerrinSequence::CheckNozzle), PIOErr::OK);
    Bytes job = NozzleCheckJob();
    // Without "PP" 03 00 00 03 00 after the name and the reset before "(R".
    job.erase(job.begin() + 23, job.begin() + 30);
    // The first cut took 7 bytes, so the reset that stood at 40 to 44 now stands at 33 to 37.
    // Swapping the two cuts would need other offsets; 67 - 7 - 5 leaves 55.
    job.erase(job.begin() + 33, job.begin() + 38);
    ASSERT_EQ(job.size(), 55u);
    EXPECT_EQ(Blocks(1), std::vector<Bytes>{job});

    printer.sim.Command(R"({"cmd":"k47_answer","command":"preheat","answer":"na"})");
    EXPECT_EQ(Run(&VerrinSequence::PreheatHeater), PIOErr::OK) << "the refusal is not matched";
    printer.sim.Command(R"({"cmd":"k47_answer","command":"preheat","answer":"silent"})");
    // Not matching the answer does not mean doing without one: a refusal passes, but silence is
    // still a reply error.
    EXPECT_EQ(Run(&VerrinSequence::PreheatHeater), PIOErr::PrinterReply);
    EXPECT_TRUE(printer.log.Has("PreheatHeater", "error PIOErr::PrinterReply"));
    printer.sim.Command(R"({"cmd":"clear"})");
    printer.StoreStatus(simtest::StatusBlock(simtest::kPrinting));
    EXPECT_EQ(Run(&VerrinSequence::PreheatHeater), PIOErr::PrinterBusy);
    EXPECT_TRUE(printer.D4Commands().empty());
}

}  // namespace
}  // namespace PrinterLib

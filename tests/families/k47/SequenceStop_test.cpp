// The long operations of the K47 program stopped part way (the agent's
// shutdown): each ends with Shutdown after the exchange in progress and sends
// nothing more.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "PrinterLib/SequenceStop.h"
#include "PrinterLib/VerrinSequence.h"
#include "families/k47/ModelNames.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"
#include "tests/common/Scratch.h"

namespace PrinterLib {
namespace {

// Well inside the one-second wait for a tunnelled answer: each command is
// still unanswered when the stop comes right after its arrival.
constexpr int kLateMs = 450;

// Stops sequences from another thread as soon as the printer has received
// `count` tunnelled commands.
class StopAfterCommands {
public:
    StopAfterCommands(simtest::SimulatedPrinter& printer, std::size_t count)
        : thread_([this, &printer, count] {
              seen_ = printer.sim.WaitForRequests("d4", count, 30000).size();
              StopSequences();
          }) {}
    ~StopAfterCommands() {
        if (thread_.joinable()) thread_.join();
        ResumeSequences();
    }
    // The commands received when the stop came. REQUIRES: Wait has run.
    std::size_t Seen() const { return seen_; }
    void Wait() { thread_.join(); }

private:
    std::size_t seen_ = 0;
    std::thread thread_;
};

struct LongOperation {
    const char* name;
    const char* module;
    std::function<void(simtest::SimulatedPrinter&)> script;
    std::function<PIOErr(simtest::SimulatedPrinter&, const std::string& dir)> run;
};

const LongOperation kOperations[] = {
    {"status sheet", "k47_status_sheet", [](simtest::SimulatedPrinter&) {},
     [](simtest::SimulatedPrinter& p, const std::string&) {
         picojson::object out;
         return p.sequence->GatherStatusSheet(*p.io, p.info, *p.spec, {}, out);
     }},
    {"printer information", "k47_ops",
     [](simtest::SimulatedPrinter& p) {
         // Twenty chunks in the first section.
         const std::string first(2 * 20 * 254, 'a');
         p.sim.Command(R"({"cmd":"k47_info","sections":{"10":")" + first + R"(","20":"00"}})");
     },
     [](simtest::SimulatedPrinter& p, const std::string& dir) {
         picojson::object out;
         return p.sequence->GatherPrinterInfo(
             *p.io, p.info, *p.spec, {{"filepath", picojson::value(dir + "/info.bin")}}, out);
     }},
    {"job records", "k47_ops", [](simtest::SimulatedPrinter&) {},
     [](simtest::SimulatedPrinter& p, const std::string&) {
         picojson::object out;
         return p.sequence->GatherJobInfo(*p.io, p.info, *p.spec, {}, out);
     }},
};

TEST(SequenceStopTest, ALongOperationEndsWithShutdownAfterTheExchangeInProgress) {
    for (const LongOperation& op : kOperations) {
        SCOPED_TRACE(op.name);
        const std::string dir = testutil::MakeScratchDirectory("verrin-stop");
        {
            simtest::SimulatedPrinter printer({op.module}, ModelNameK47);
            op.script(printer);
            printer.sim.Fault("d4", "late", kLateMs);
            StopAfterCommands stop(printer, 2);
            EXPECT_EQ(op.run(printer, dir), PIOErr::Shutdown);
            stop.Wait();
            EXPECT_EQ(stop.Seen(), 2u);
            EXPECT_EQ(printer.D4Commands().size(), 2u) << "nothing is sent after the stop";
        }
        boost::filesystem::remove_all(dir);
    }
}

// A request the runner takes after the stop sends nothing at all, and says
// why it did nothing: Shutdown, not the failure its own exchange would give.
TEST(SequenceStopTest, AnOperationStartedAfterTheStopSendsNothing) {
    using Operation = PIOErr (VerrinSequence::*)(printerIO::PrinterIOFacade&, const PrinterInfo&,
                                                 ESCP::EscpCommandSpec&, const picojson::object&);
    const std::pair<const char*, Operation> operations[] = {
        {"preheat", &VerrinSequence::PreheatHeater},
        {"nozzle check", &VerrinSequence::CheckNozzle},
        {"clean nozzle", &VerrinSequence::CleanNozzle},
    };
    simtest::SimulatedPrinter printer({}, ModelNameK47);
    printer.StoreStatus(simtest::StatusBlock(simtest::kIdle));
    const std::size_t asked = printer.sim.Requests().size();
    StopSequences();
    for (const auto& [name, operation] : operations) {
        EXPECT_EQ(((*printer.sequence).*operation)(*printer.io, printer.info, *printer.spec, {}),
                  PIOErr::Shutdown)
            << name;
    }
    ResumeSequences();
    EXPECT_EQ(printer.sim.Requests().size(), asked);
    EXPECT_TRUE(printer.sim.Jobs().empty());
}

// An update reads the status, then its details one query at a time; stopped
// during the first of them, it ends there and keeps the stored status rather
// than one made without the answers it did not get.
TEST(SequenceStopTest, AStatusUpdateCutShortKeepsTheStoredStatus) {
    simtest::StatusUpdatePrinter p;
    p.Script("[{}]");
    p.StoreCurrentStatus();
    const auto stored = p.printer.info.GetStatusReply();
    p.printer.sim.Fault("d4", "late", kLateMs);
    simtest::UpdateOutputs out;
    {
        StopAfterCommands stop(p.printer, 1);
        out = p.Update();
        stop.Wait();
        EXPECT_EQ(stop.Seen(), 1u);
    }
    EXPECT_EQ(out.rc, PIOErr::Shutdown);
    EXPECT_TRUE(out.status.empty());
    EXPECT_EQ(p.printer.info.GetStatusReply(), stored);
    EXPECT_EQ(p.printer.D4Commands().size(), 1u);
}

}  // namespace
}  // namespace PrinterLib

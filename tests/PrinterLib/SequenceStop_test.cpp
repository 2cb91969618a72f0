// The long operations stopped part way (the agent's shutdown): each ends with
// Shutdown after the exchange in progress and sends nothing more.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <functional>
#include <string>
#include <utility>

#include "PrinterLib/SequenceStop.h"
#include "PrinterLib/VerrinSequence.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"
#include "tests/PrinterLib/StopAfterCommands.h"
#include "tests/common/Scratch.h"

namespace PrinterLib {
namespace {

using simtest::kLateMs;
using simtest::StopAfterCommands;

struct LongOperation {
    const char* name;
    const char* module;
    std::function<void(simtest::SimulatedPrinter&)> script;
    std::function<PIOErr(simtest::SimulatedPrinter&, const std::string& dir)> run;
};

const LongOperation kOperations[] = {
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
            simtest::SimulatedPrinter printer({op.module});
            op.script(printer);
            simtest::ExpectShutdownAfterTheExchangeInProgress(printer,
                                                              [&] { return op.run(printer, dir); });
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
    simtest::SimulatedPrinter printer;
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

// K47's status sheet stopped part way (the agent's shutdown) ends with
// Shutdown after the exchange in progress and sends nothing more.
#include <gtest/gtest.h>

#include "PrinterLib/VerrinSequence.h"
#include "families/k47/ModelNames.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/PrinterLib/StopAfterCommands.h"

namespace PrinterLib {
namespace {

TEST(SequenceStopK47Test, TheStatusSheetEndsWithShutdownAfterTheExchangeInProgress) {
    simtest::SimulatedPrinter printer({"k47_status_sheet"}, ModelNameK47);
    simtest::ExpectShutdownAfterTheExchangeInProgress(printer, [&] {
        picojson::object out;
        return printer.sequence->GatherStatusSheet(*printer.io, printer.info, *printer.spec, {},
                                                   out);
    });
}

}  // namespace
}  // namespace PrinterLib

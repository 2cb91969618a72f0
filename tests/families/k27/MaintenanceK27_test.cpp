// The K27 family's heater preheat and information file against the
// simulated K27 printer: it has no heater, and one information section.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "tests/PrinterLib/OperationStatus.h"
#include "tests/PrinterLib/SimulatedPrinter.h"
#include "tests/common/Scratch.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// GoogleTest builds a new fixture for each test, so the command and log checks below count just
// what that test caused.
class MaintenanceK27Test : public ::testing::Test {
protected:
    simtest::SimulatedPrinter printer{{"k27_printer", "k27_ops"}};
};

// Not even the catalogue is asked: the K27's has no preheat command.
TEST_F(MaintenanceK27Test, PreheatIsNotSupportedInAnyStatusAndSendsNothing) {
    // An idle and a printing printer must give the same answer, which shows that the refusal does
    // not depend on the status.
    for (const auto& status : {simtest::kIdle, simtest::kPrinting}) {
        printer.StoreStatus(simtest::StatusBlock(status));
        EXPECT_EQ(printer.sequence->PreheatHeater(*printer.io, printer.info, *printer.spec, {}),
                  PIOErr::PrinterNotSupported);
    }
    // Checked after both calls, so neither may have sent a command or logged a line.
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_TRUE(printer.log.Lines().empty());
}

TEST_F(MaintenanceK27Test, InformationFileHoldsTheMainSectionOnly) {
    const std::string dir = testutil::MakeScratchDirectory("verrin-k27-info");
    const std::string path = dir + "/i";
    // The simulator is given two sections, 10 and 20, though one should be read; the bytes of 20
    // would show up if it were asked for.
    printer.sim.Command(R"({"cmd":"k47_info","sections":{"10":"0a0b0c","20":"2122"}})");
    picojson::object out;
    EXPECT_EQ(printer.sequence->GatherPrinterInfo(*printer.io, printer.info, *printer.spec,
                                                  {{"filepath", picojson::value(path)}}, out),
              PIOErr::OK);
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Three section bytes and 14 more make 17. The size is asserted first because the next check
    // reads up to begin() + 3.
    ASSERT_EQ(file.size(), 3u + 14u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 3), (Bytes{0x0a, 0x0b, 0x0c}));
    // A single command proves that section 20 was not requested, not merely left out of the file.
    EXPECT_EQ(printer.D4Commands().size(), 1u);
    boost::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace PrinterLib

// The update cycle asks for the ink slot states of the VT-K4700 models only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "tests/PrinterLib/StatusUpdatePrinter.h"

namespace PrinterLib {
namespace {

using simtest::kFullCycle;
using simtest::StatusUpdatePrinter;
using Names = std::vector<std::string>;

class StatusUpdateModelTest : public ::testing::TestWithParam<const char*> {};

// Runs one update for each model name and checks both the traffic and the stored result. The D47
// must skip the ink request and end with no slot states, while the other models run the full cycle
// and end with some.
TEST_P(StatusUpdateModelTest, InkSlotStatesAreAskedOfTheK47ModelsOnly) {
    StatusUpdatePrinter p(GetParam());
    p.StoreCurrentStatus();
    p.Update();
    const bool d47 = std::string(GetParam()) == "ZELKO VT-D4700 Series";
    EXPECT_EQ(p.Exchanges(), d47 ? (Names{"status", "errors", "longterm"}) : kFullCycle);
    // Comparing with d47 tests both directions: empty for the D47, not empty for the others.
    EXPECT_EQ(p.Stored()->GetInkSlotStates().empty(), d47);
}

INSTANTIATE_TEST_SUITE_P(Models, StatusUpdateModelTest,
                         ::testing::Values("ZELKO VT-K4700 Series", "ZELKO VT-K4700H Series FpFy",
                                           "ZELKO VT-K4700H Series LcLm",
                                           "ZELKO VT-K4700H Series OrV", "ZELKO VT-D4700 Series"));

}  // namespace
}  // namespace PrinterLib

/*
 * Checks that a model for which no specs can be created still gets a facade, and that both
 * failures are logged under InitInfo, the command spec's first.
 */
#include "PrinterLib/PrinterLibFacade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ScratchLog.h"

namespace PrinterLib {
namespace {

TEST(PrinterLibFacadeTest, AModelOutsideTheFamilyIsLoggedUnderInitInfo) {
    testutil::ScratchLog log;
    const zelko::String name("Foreign Model Printer");
    const zelko::String model("ZELKO XX-1 Series");
    {
        // The braces end this handle before ClearAll runs and the log is read.
        LockedFacade facade = PrinterLibFacade::GetOrCreate(name, &model, nullptr, 0);
        ASSERT_TRUE(facade);
    }
    PrinterLibFacade::ClearAll();
    EXPECT_EQ(log.MessagesOf("InitInfo"),
              (std::vector<std::string>{"command spec create failed: ZELKO XX-1 Series",
                                        "sequence spec create failed: ZELKO XX-1 Series"}));
}

}  // namespace
}  // namespace PrinterLib

// Every facade of this test program is made for the test family, as the
// program's main hands its family to the agent.
#include "tests/PrinterLib/ProgramFamily.h"
#include "PrinterLib/PrinterLibFacade.h"
#include "tests/PrinterLib/TestFamily.h"

namespace testutil {

const PrinterLib::Family& ProgramFamily() {
    static const TestFamily family;
    return family;
}

}  // namespace testutil

namespace {

const bool kFamilyInstalled =
    (PrinterLib::PrinterLibFacade::UseFamily(testutil::ProgramFamily()), true);

}  // namespace

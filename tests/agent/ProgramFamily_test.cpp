// Every facade of this test program is made for the tests' family, as the
// program's main hands its family to the agent.
#include "tests/PrinterLib/ProgramFamily.h"
#include "PrinterLib/PrinterLibFacade.h"

namespace {

const bool kFamilyInstalled =
    (PrinterLib::PrinterLibFacade::UseFamily(testutil::ProgramFamily()), true);

}  // namespace

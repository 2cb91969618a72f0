// Every facade of this test program, and the shared printer fixtures, are
// made for the K27 family, as the K27 program's main hands it to the agent.
#include "tests/PrinterLib/ProgramFamily.h"

#include "PrinterLib/PrinterLibFacade.h"
#include "tests/families/k27/K27Family.h"

namespace testutil {

const PrinterLib::Family& ProgramFamily() { return K27Family(); }

}  // namespace testutil

namespace {

const bool kFamilyInstalled =
    (PrinterLib::PrinterLibFacade::UseFamily(testutil::ProgramFamily()), true);

}  // namespace

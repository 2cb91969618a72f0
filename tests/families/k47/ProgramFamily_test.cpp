// Every facade of this test program, and the shared printer fixtures, are
// made for the K47 family, as the K47 program's main hands it to the agent.
#include "tests/PrinterLib/ProgramFamily.h"
#include "PrinterLib/PrinterLibFacade.h"
#include "tests/families/k47/K47Family.h"

namespace testutil {

const PrinterLib::Family& ProgramFamily() { return K47Family(); }

}  // namespace testutil

namespace {

const bool kFamilyInstalled =
    (PrinterLib::PrinterLibFacade::UseFamily(testutil::ProgramFamily()), true);

}  // namespace

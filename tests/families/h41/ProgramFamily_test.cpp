// Every facade of this test program, and the shared printer fixtures, are
// made for the H41 family, as the H41 program's main hands it to the agent.
#include "tests/PrinterLib/ProgramFamily.h"
#include "PrinterLib/PrinterLibFacade.h"
#include "tests/families/h41/H41Family.h"

namespace testutil {

const PrinterLib::Family& ProgramFamily() { return H41Family(); }

}  // namespace testutil

namespace {

const bool kFamilyInstalled =
    (PrinterLib::PrinterLibFacade::UseFamily(testutil::ProgramFamily()), true);

}  // namespace

// Every facade of this test program, and the shared printer fixtures, are
// made for the K58 family, as the K58 program's main hands it to the agent.
#include "tests/PrinterLib/ProgramFamily.h"

#include "PrinterLib/PrinterLibFacade.h"
#include "tests/families/k58/K58Family.h"

namespace testutil {

const PrinterLib::Family& ProgramFamily() { return K58Family(); }

}  // namespace testutil

namespace {

const bool kFamilyInstalled =
    (PrinterLib::PrinterLibFacade::UseFamily(testutil::ProgramFamily()), true);

}  // namespace

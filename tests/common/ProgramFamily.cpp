// Every facade of a test program, and the shared printer fixtures, are made
// for the program's family, as each program's main hands its family to the
// agent. The build chooses the family of each program (cmake/TestFamily.cmake
// writes its ProgramFamilyChoice.h).
#include "tests/PrinterLib/ProgramFamily.h"

#include "PrinterLib/PrinterLibFacade.h"
#include "ProgramFamilyChoice.h"

namespace testutil {

const PrinterLib::Family& ProgramFamily() { return ChosenProgramFamily(); }

}  // namespace testutil

namespace {

// The family object is a function-local static of its accessor, made on
// this first call whatever the order of the program's static initialisers.
const bool kFamilyInstalled =
    (PrinterLib::PrinterLibFacade::UseFamily(testutil::ProgramFamily()), true);

}  // namespace

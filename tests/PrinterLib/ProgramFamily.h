#pragma once

#include "PrinterLib/Family.h"

namespace testutil {

// The family a test program runs its sequences and facades with, defined
// once for every program in tests/common/ProgramFamily.cpp (the
// printer-library and agent tests: the test family; a family's tests: that
// family).
const PrinterLib::Family& ProgramFamily();

}  // namespace testutil

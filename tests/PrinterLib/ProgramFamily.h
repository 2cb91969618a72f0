#pragma once

#include "PrinterLib/Family.h"

namespace testutil {

// The family a test program runs its sequences and facades with, defined
// once for every program in tests/common/ProgramFamily.cpp (the
// printer-library and agent tests: the test family; a family's tests: that
// family; a benchmark on the fixtures: the one bench/CMakeLists.txt names).
const PrinterLib::Family& ProgramFamily();

}  // namespace testutil

#pragma once

#include "PrinterLib/Family.h"

namespace testutil {

// The family a test program runs its sequences and facades with: each
// program that uses the shared printer fixtures defines it once, in its
// ProgramFamily_test.cpp (the printer-library tests: the test family; a
// family's tests: that family).
const PrinterLib::Family& ProgramFamily();

}  // namespace testutil

#pragma once

#include "families/k47/FamilyK47.h"

namespace testutil {

// The family the printer-library tests run their sequences and facades
// with.
inline const PrinterLib::Family& ProgramFamily() {
    static const PrinterLib::FamilyK47 family;
    return family;
}

}  // namespace testutil

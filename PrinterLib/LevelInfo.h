#pragma once

#include "PrinterLib/InkStateFlags.h"

namespace PrinterLib {

// One tank or replacement part: its level value and its state.
struct LevelInfo {
    int value = 0;
    InkStateFlags state;
};

}  // namespace PrinterLib

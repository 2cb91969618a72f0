#pragma once

#include <array>

#include "support/String.h"

namespace PrinterLib {

// The nine identity strings of one printer, copied as a whole. Positions 3,
// 5, 6 and 8 have no meaning and stay empty.
struct PrinterInfoValue {
    enum Index { Key = 0, ModelName = 1, IPAddress = 2, RegionID = 4, FirmVersion = 7, Count = 9 };
    std::array<zelko::String, Count> strings;

    const zelko::String& operator[](int i) const { return strings[i]; }
    zelko::String& operator[](int i) { return strings[i]; }
};

}  // namespace PrinterLib

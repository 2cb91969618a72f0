#pragma once

#include <array>

#include "PrinterLib/InkStateFlags.h"

namespace PrinterLib {

// One ink of the ink record: value j is byte j of the ink's entry (values
// past the entry size stay 0).
struct InkInfo {
    static constexpr int kValueCount = 6;

    int GetColorName() const { return values[0]; }
    int GetColor() const { return values[1]; }
    int GetRemain() const { return values[2]; }
    int GetCapacity() const { return values[3]; }

    std::array<int, kValueCount> values{};
    InkStateFlags state;
};

}  // namespace PrinterLib

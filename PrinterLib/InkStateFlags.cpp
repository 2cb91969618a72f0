/*
 * Gives the JSON name of a state bit by its number; entry i must match bit 1 << i, so 3 (0x008) is
 * "unknown".
 */
#include "PrinterLib/InkStateFlags.h"

namespace PrinterLib {

const char* InkStateFlags::BitName(int i) {
    static const char* const kNames[kBitCount] = {
        "low",   "end",  "unlock",  "unknown",    "error",       "cleaning",
        "plain", "low2", "standby", "nongenuine", "initializer",
    };
    return i >= 0 && i < kBitCount ? kNames[i] : "";
}

}  // namespace PrinterLib

#pragma once

#include "PrinterLib/StatusRules.h"

namespace PrinterLib {

// How the K27 printers fill their status records: 4 or 6 inks in record
// order with entries of at most six bytes, low-ink warnings 16 to 21,
// unlocked inks in error 26, exactly one tank (low on warning 32), no
// heater, and a media record of 15 data bytes.
const StatusRules& StatusRulesK27();

}  // namespace PrinterLib

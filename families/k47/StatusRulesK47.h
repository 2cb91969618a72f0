#pragma once

#include "PrinterLib/StatusRules.h"

namespace PrinterLib {

// How the K47 printers fill their status records: 6, 8 or 12 inks in record
// order, low-ink warnings 16 to 27, unlocked inks in error 26, "initializer"
// and "standby" inks, exactly one tank, one heater and a media record of 12
// data bytes.
const StatusRules& StatusRulesK47();

}  // namespace PrinterLib

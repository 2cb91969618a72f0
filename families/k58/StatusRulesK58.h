#pragma once

#include "PrinterLib/StatusRules.h"

namespace PrinterLib {

// How the K58 printers fill their status records: exactly eight inks of at
// most six bytes each, listed as records 7, 5, 3, 1, 6, 4, 2, 0; low-ink
// warnings 16 to 23; unlocked inks in error 32; colour name 19 under
// cleaning; "initializer" and "standby" inks (a new reply holds eight
// standby slots); any number of tanks with their own value codes; one
// heater that can also be off by setting 0 ("settingDisable") or unknown
// without a current temperature.
const StatusRules& StatusRulesK58();

}  // namespace PrinterLib

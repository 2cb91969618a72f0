#pragma once

#include "PrinterLib/StatusRules.h"

namespace PrinterLib {

// How the H41 printer fills its status records: six ink cartridges (read
// from the cartridge information, see StatusReplyH41) unlocked in error 32,
// "initializer" inks and no ink slots; exactly one tank, low by warning 34,
// ended by error 46, unknown by error 60 and by its value 'i', "initializer"
// by 's'; one heater whose setting 0 cannot be set and 1 is off; a media
// record of 15 data bytes.
const StatusRules& StatusRulesH41();

}  // namespace PrinterLib

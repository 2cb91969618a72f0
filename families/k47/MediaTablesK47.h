#pragma once

#include "PrinterLib/MediaTables.h"

namespace PrinterLib {

// The K47 family's media tables. Both kinds of model read the same bank
// items, where the colour shading reduction is optional; the VT-K4700
// models also read it as a default and write it, the VT-D4700 does
// neither. A bank write is the items but the pressure roller load, then
// that load in a write of its own, then the backup data; the media name
// is item 23h of the parameters. Built once, on first use.
const MediaTables& MediaTablesK4700();
const MediaTables& MediaTablesD4700();

}  // namespace PrinterLib

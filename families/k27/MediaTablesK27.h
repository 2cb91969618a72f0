#pragma once

#include "PrinterLib/MediaTables.h"

namespace PrinterLib {

// The K27 family's media tables, the same for all its models. A bank
// write restores the backup data first, then writes the parameters with
// the media name in a 60-byte field of its own; base media 1, 2 and 4.
// Requests are held to the banks and value widths the printer has. Built
// once, on first use.
const MediaTables& MediaTablesK2700();

}  // namespace PrinterLib

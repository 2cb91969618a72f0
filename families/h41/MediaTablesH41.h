#pragma once

#include "PrinterLib/MediaTables.h"

namespace PrinterLib {

// The H41 family's media tables: thirteen required bank items (the media
// name among them), ten default items; a bank write is the parameters with
// the media name in the 60-byte name field, then the backup data; "all"
// base media are 1 and 2. Built once, on first use.
const MediaTables& MediaTablesH41();

}  // namespace PrinterLib

#pragma once

#include "PrinterLib/MediaTables.h"

namespace PrinterLib {

// The media tables of the K58 family. A bank holds the same items on both
// models, three of them numbered: eleven values on the K58, nine on the
// K63. A write sends, per bank, the adjustment copy, the parameters with
// the media name (60 bytes) and the backup block; "all" base media are 0
// to 3. The K63 reads its defaults with its own command.
const MediaTables& MediaTablesK58();
const MediaTables& MediaTablesK63();
// A model the family does not know: its banks read with nine values and
// the K58's defaults command; its banks cannot be written, as the count of
// their numbered values is not known.
const MediaTables& MediaTablesK58Unknown();

}  // namespace PrinterLib

#pragma once

#include "PrinterLib/StatusSheet.h"

namespace PrinterLib {

// The status-sheet table of the H41 family: categories 00h, 01h, 03h, 04h
// and 07h, asked for in this order with the common category exchange, for
// any model name. Built once, on first use, and only read afterwards.
const StatusSheetTable& H41StatusSheetTable();

class StatusSheetH41 : public StatusSheet {
public:
    StatusSheetH41();
};

}  // namespace PrinterLib

#pragma once

#include "PrinterLib/StatusSheet.h"

namespace PrinterLib {

// The status-sheet table of both K58 family models: categories 00h, 01h,
// 03h, 04h, 05h, 06h and 07h, asked for in this order. Five items of
// category 04h are eight elements given out in pairs from the end. Built
// once, on first use, and only read afterwards.
const StatusSheetTable& K58StatusSheetTable();

// The K58 family's sheet: a category answer that is no answer is logged
// as "error " and the result's text alone.
class StatusSheetK58 : public StatusSheet {
public:
    StatusSheetK58();

    PIOErr GetCategoryInfo(Io& io, Spec& spec, const StatusSheetCategory& category,
                           Entry& entry) override;
};

}  // namespace PrinterLib

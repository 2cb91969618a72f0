#pragma once

#include "PrinterLib/StatusSheet.h"

namespace PrinterLib {

// The status-sheet tables of the K47 family's models: categories 00h, 01h,
// 03h, 04h and 07h, asked for in this order with the common category
// exchange. The K47 and K47H models share one table; the D47's lacks items
// 4Eh and 50h of category 01h. Built once, on first use, and only read
// afterwards.
const StatusSheetTable& K47StatusSheetTable();
const StatusSheetTable& D47StatusSheetTable();

// The sheet of each model, named after it.
class StatusSheetK47 : public StatusSheet {
public:
    StatusSheetK47();
};

class StatusSheetK47H_FpFy : public StatusSheet {
public:
    StatusSheetK47H_FpFy();
};

class StatusSheetK47H_LcLm : public StatusSheet {
public:
    StatusSheetK47H_LcLm();
};

class StatusSheetK47H_OrV : public StatusSheet {
public:
    StatusSheetK47H_OrV();
};

class StatusSheetD47 : public StatusSheet {
public:
    StatusSheetD47();
};

}  // namespace PrinterLib

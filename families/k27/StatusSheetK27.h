#pragma once

#include "PrinterLib/StatusSheet.h"

namespace PrinterLib {

// The status-sheet tables of the K27 family's models: categories 00h, 01h,
// 03h, 04h and 07h, asked for in this order with the common category
// exchange. The four tables differ only in the element order of the
// arrays of category 04h (items 01h, 02h, 04h, 05h). Built once, on first
// use, and only read afterwards.
const StatusSheetTable& K27StatusSheetTable();
const StatusSheetTable& K27H_FpFyStatusSheetTable();
const StatusSheetTable& K27H_LcLmStatusSheetTable();
const StatusSheetTable& K27H_OrViStatusSheetTable();

// The sheet of each model, named after it.
class StatusSheetK27 : public StatusSheet {
public:
    StatusSheetK27();
};

class StatusSheetK27H_FpFy : public StatusSheet {
public:
    StatusSheetK27H_FpFy();
};

class StatusSheetK27H_LcLm : public StatusSheet {
public:
    StatusSheetK27H_LcLm();
};

class StatusSheetK27H_OrVi : public StatusSheet {
public:
    StatusSheetK27H_OrVi();
};

}  // namespace PrinterLib

/*
 * Builds the status-sheet tables of the four K27 models from one template. MakeTable takes the
 * element order as its only parameter, each accessor keeps the result in a static of its own, and
 * each sheet class passes the matching table to the StatusSheet base. A row gives the item id, the
 * value type, one value or all, the size and the element order.
 */
#include "families/k27/StatusSheetK27.h"

namespace PrinterLib {

namespace {

using namespace StatusSheetItemType;
using namespace StatusSheetRow;

// order: the element order of the model's category 04h arrays.
StatusSheetTable MakeTable(std::int32_t order) {
    // Only four rows of category 04h use the parameter. Its item 07h is a single value, and the
    // arrays of category 07h stay kAsStored for every model. A row changed here changes in all
    // four tables.
    return {
        {0x00,
         {
             {0x01, kDateDigits, kOne, 6, kAsStored},
             {0x02, kText, kOne, kWhole, kAsStored},
             {0x03, kText, kOne, 10, kAsStored},
             {0x04, kText, kOne, kWhole, kAsStored},
             {0x05, kDateDigits, kOne, 6, kAsStored},
             {0x07, kIPv4, kOne, 4, kAsStored},
             {0x08, kIPv4, kOne, 4, kAsStored},
             {0x09, kIPv4, kOne, 4, kAsStored},
         }},
        {0x01,
         {
             {0x01, kUnsigned, kOne, 2, kAsStored},
             {0x02, kUnsigned, kOne, 2, kAsStored},
             {0x04, kFlag, kOne, 1, kAsStored},
             {0x06, kFlag, kOne, 1, kAsStored},
             {0x09, kUnsigned, kOne, 1, kAsStored},
             {0x12, kUnsigned, kOne, 2, kAsStored},
             {0x17, kFlag, kOne, 1, kAsStored},
             {0x19, kFlag, kOne, 1, kAsStored},
             {0x20, kUnsigned, kOne, 1, kAsStored},
             {0x21, kUnsigned, kOne, 1, kAsStored},
             {0x3B, kUnsigned, kOne, 2, kAsStored},
             {0x48, kFlag, kOne, 1, kAsStored},
             {0x49, kFlag, kOne, 1, kAsStored},
             {0x54, kUnsigned, kOne, 2, kAsStored},
         }},
        {0x03,
         {
             {0x02, kUnsigned, kOne, 4, kAsStored},
             {0x06, kDateDigits, kOne, 6, kAsStored},
             {0x07, kUnsigned, kOne, 2, kAsStored},
             {0x0C, kDateDigits, kOne, 6, kAsStored},
             {0x0D, kUnsigned, kOne, 2, kAsStored},
         }},
        {0x04,
         {
             {0x01, kText, kAll, 9, order},
             {0x02, kDateDigits, kAll, 6, order},
             {0x04, kUnsigned, kAll, 1, order},
             {0x05, kDateDigits, kAll, 6, order},
             {0x07, kUnsigned, kOne, 1, kAsStored},
         }},
        {0x07,
         {
             {0x01, kUnsignedLittleEndian, kAll, 4, kAsStored},
             {0x02, kDateDigits, kAll, 6, kAsStored},
             {0x03, kUnsigned, kAll, 1, kAsStored},
         }},
    };
}

}  // namespace

const StatusSheetTable& K27StatusSheetTable() {
    static const StatusSheetTable table = MakeTable(StatusSheetOrder::kStored);
    return table;
}

const StatusSheetTable& K27H_FpFyStatusSheetTable() {
    static const StatusSheetTable table = MakeTable(StatusSheetOrder::kFirstTwoLastSwapped);
    return table;
}

const StatusSheetTable& K27H_LcLmStatusSheetTable() {
    // FpFy and LcLm are given two different order constants, so each needs its own table.
    static const StatusSheetTable table = MakeTable(StatusSheetOrder::kFirstTwoLastSwappedToo);
    return table;
}

const StatusSheetTable& K27H_OrViStatusSheetTable() {
    static const StatusSheetTable table = MakeTable(StatusSheetOrder::kFirstTwoLast);
    return table;
}

// The first sheet of a model builds that model's table; later sheets of the model reuse it.
StatusSheetK27::StatusSheetK27() : StatusSheet(K27StatusSheetTable()) {}
StatusSheetK27H_FpFy::StatusSheetK27H_FpFy() : StatusSheet(K27H_FpFyStatusSheetTable()) {}
StatusSheetK27H_LcLm::StatusSheetK27H_LcLm() : StatusSheet(K27H_LcLmStatusSheetTable()) {}
StatusSheetK27H_OrVi::StatusSheetK27H_OrVi() : StatusSheet(K27H_OrViStatusSheetTable()) {}

}  // namespace PrinterLib

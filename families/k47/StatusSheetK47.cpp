/*
 * Holds the status-sheet rows of the K47 family and derives the D47's table from them.
 * MakeK47Table lists the rows, and MakeD47Table takes a fresh set and drops the items named in
 * kD47Missing. Each result is kept in a function-local static, which the sheet classes pass to the
 * StatusSheet base, so the K47 and K47H sheets all read one table.
 */
#include "families/k47/StatusSheetK47.h"

#include <algorithm>

namespace PrinterLib {

namespace {

using namespace StatusSheetItemType;
using namespace StatusSheetRow;

// Category 01h items the D47 does not describe.
constexpr std::uint8_t kD47Missing[] = {0x4E, 0x50};

// A row added here reaches the D47 too, unless it is in category 01h and its id is put in
// kD47Missing. The columns are item id, value type, one value or all, size and element order. Each
// row uses kAsStored, so the ink sets need no tables of their own, unlike those of the K27.
StatusSheetTable MakeK47Table() {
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
             {0x0B, kText, kOne, kWhole, kAsStored},
         }},
        {0x01,
         {
             {0x01, kUnsigned, kOne, 2, kAsStored},      {0x02, kUnsigned, kOne, 2, kAsStored},
             {0x03, kUnsigned, kOne, 2, kAsStored},      {0x04, kFlag, kOne, 1, kAsStored},
             {0x05, kFlag, kOne, 1, kAsStored},          {0x06, kFlag, kOne, 1, kAsStored},
             {0x09, kUnsigned, kOne, 1, kAsStored},      {0x0F, kUnsigned, kOne, 1, kAsStored},
             {0x10, kUnsigned, kOne, 1, kAsStored},      {0x12, kUnsigned, kOne, 2, kAsStored},
             {0x35, kUnsigned, kOne, 1, kAsStored},      {0x3B, kUnsigned, kOne, 2, kAsStored},
             {0x3C, kFlag, kOne, 1, kAsStored},          {0x4A, kUnsigned, kOne, 2, kAsStored},
             {0x4B, kUnsigned, kOne, 1, kAsStored},      {0x4C, kFlag, kOne, 1, kAsStored},
             {0x4D, kUnsigned, kOne, 4, kAsStored},      {0x4E, kUnsigned, kOne, 1, kAsStored},
             {0x4F, kUnsigned, kOne, 1, kAsStored},      {0x50, kUnsigned, kOne, 1, kAsStored},
             {0x51, kSignedInteger, kOne, 1, kAsStored}, {0x54, kUnsigned, kOne, 2, kAsStored},
             {0x6A, kUnsigned, kOne, 1, kAsStored},      {0x6B, kUnsigned, kOne, 1, kAsStored},
         }},
        {0x03,
         {
             {0x02, kUnsigned, kOne, 4, kAsStored},
             {0x04, kDateDigits, kOne, 6, kAsStored},
             {0x05, kUnsigned, kOne, 1, kAsStored},
             {0x06, kDateDigits, kOne, 6, kAsStored},
             {0x07, kUnsigned, kOne, 2, kAsStored},
             {0x0C, kDateDigits, kOne, 6, kAsStored},
             {0x0D, kUnsigned, kOne, 2, kAsStored},
             {0x16, kDateDigits, kOne, 6, kAsStored},
             {0x17, kUnsigned, kOne, 2, kAsStored},
             {0x1A, kDateDigits, kOne, 6, kAsStored},
             {0x1B, kDateDigits, kOne, 6, kAsStored},
             {0x1E, kDateDigits, kOne, 6, kAsStored},
             {0x1F, kUnsigned, kOne, 2, kAsStored},
         }},
        {0x04,
         {
             {0x01, kText, kAll, 9, kAsStored},
             {0x02, kDateDigits, kAll, 6, kAsStored},
             {0x04, kUnsigned, kAll, 1, kAsStored},
             {0x05, kDateDigits, kAll, 6, kAsStored},
             {0x06, kUnsigned, kOne, 1, kAsStored},
             {0x07, kUnsigned, kOne, 1, kAsStored},
             {0x09, kText, kAll, 10, kAsStored},
         }},
        {0x07,
         {
             {0x01, kUnsignedLittleEndian, kAll, 4, kAsStored},
             {0x02, kDateDigits, kAll, 6, kAsStored},
             {0x03, kUnsigned, kAll, 1, kAsStored},
         }},
    };
}

StatusSheetTable MakeD47Table() {
    // This is a separate table returned by value, so erasing from it leaves the K47's static table
    // as it was.
    StatusSheetTable table = MakeK47Table();
    for (StatusSheetCategory& category : table) {
        // Item ids repeat between categories (01h is in four of the five), so the ids to drop mean
        // something only within category 01h.
        if (category.code != 0x01) continue;
        auto& items = category.items;
        // remove_if moves the kept items forward in their old order and returns their new end, and
        // erase cuts off the rest. The category goes from 24 items to 22, with 4Dh followed by 4Fh
        // and then 51h.
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [](const StatusSheetItemDescriptor& d) {
                                       return std::find(std::begin(kD47Missing),
                                                        std::end(kD47Missing),
                                                        d.itemId) != std::end(kD47Missing);
                                   }),
                    items.end());
    }
    return table;
}

}  // namespace

const StatusSheetTable& K47StatusSheetTable() {
    static const StatusSheetTable table = MakeK47Table();
    return table;
}

const StatusSheetTable& D47StatusSheetTable() {
    // Built from its own set of rows, so it does not matter which of the two accessors is called
    // first.
    static const StatusSheetTable table = MakeD47Table();
    return table;
}

StatusSheetK47::StatusSheetK47() : StatusSheet(K47StatusSheetTable()) {}
StatusSheetK47H_FpFy::StatusSheetK47H_FpFy() : StatusSheet(K47StatusSheetTable()) {}
StatusSheetK47H_LcLm::StatusSheetK47H_LcLm() : StatusSheet(K47StatusSheetTable()) {}
StatusSheetK47H_OrV::StatusSheetK47H_OrV() : StatusSheet(K47StatusSheetTable()) {}
StatusSheetD47::StatusSheetD47() : StatusSheet(D47StatusSheetTable()) {}

}  // namespace PrinterLib

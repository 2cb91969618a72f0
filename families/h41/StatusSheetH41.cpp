/*
 * Describes the printer's status sheet as data: categories, each with the items to be read and the
 * way their bytes become values. The common StatusSheet class does the work, and the class here
 * only supplies the table. Supporting another item therefore means adding a row, not writing
 * decoding code.
 */
#include "families/h41/StatusSheetH41.h"

namespace PrinterLib {

namespace {

using namespace StatusSheetItemType;
using namespace StatusSheetRow;

// A row gives the item number, value type, number of values, bytes per value and treatment of the
// value. In category 01h, {0x4A, kUnsigned, 2, 2, kAsStored} is two unsigned values of two bytes,
// four bytes in all; item 0x03 of category 03h is four values of four bytes, sixteen in all. Item
// numbers are unique only within a category: 0x01 is date digits in 00h, an unsigned number in 01h
// and text in 04h. Byte order also belongs to the row, and 07h item 0x01 is the one little-endian
// entry.
StatusSheetTable MakeTable() {
    return {
        {0x00,
         {
             {0x01, kDateDigits, kOne, 6, kAsStored},
             {0x02, kText, kOne, kWhole, kAsStored},
             {0x03, kText, kOne, 10, kAsStored},
             {0x04, kText, kOne, kWhole, kAsStored},
             {0x05, kDateDigits, kOne, 6, kAsStored},
             {0x0B, kText, kOne, kWhole, kAsStored},
             {0x0C, kHexText, kOne, 20, kAsStored},
         }},
        {0x01,
         {
             {0x01, kUnsigned, kOne, 2, kAsStored}, {0x02, kUnsigned, kOne, 2, kAsStored},
             {0x03, kUnsigned, kOne, 2, kAsStored}, {0x04, kFlag, kOne, 1, kAsStored},
             {0x05, kFlag, kOne, 1, kAsStored},     {0x06, kFlag, kOne, 1, kAsStored},
             {0x09, kUnsigned, kOne, 1, kAsStored}, {0x0A, kUnsigned, kOne, 1, kAsStored},
             {0x0F, kUnsigned, kOne, 1, kAsStored}, {0x10, kUnsigned, kOne, 1, kAsStored},
             {0x12, kUnsigned, kOne, 2, kAsStored}, {0x15, kFlag, kOne, 1, kAsStored},
             {0x35, kUnsigned, kOne, 1, kAsStored}, {0x3B, kUnsigned, kOne, 2, kAsStored},
             {0x3C, kFlag, kOne, 1, kAsStored},     {0x48, kFlag, kOne, 1, kAsStored},
             {0x4A, kUnsigned, 2, 2, kAsStored},    {0x4B, kUnsigned, kOne, 1, kAsStored},
             {0x4C, kFlag, kOne, 1, kAsStored},     {0x4D, kUnsigned, kOne, 4, kAsStored},
             {0x4F, kUnsigned, kOne, 1, kAsStored}, {0x51, kSignedInteger, kOne, 1, kAsStored},
             {0x54, kUnsigned, kOne, 2, kAsStored}, {0x6E, kFlag, kOne, 1, kAsStored},
             {0x6F, kUnsigned, kOne, 1, kAsStored}, {0x70, kUnsigned, kOne, 4, kAsStored},
         }},
        {0x03,
         {
             {0x02, kUnsigned, kOne, 4, kAsStored},
             {0x03, kUnsigned, 4, 4, kAsStored},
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
             {0x26, kDateDigits, kOne, 6, kAsStored},
             {0x27, kUnsigned, kOne, 2, kAsStored},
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

}  // namespace

// Built on the first call, so it is ready even if a sheet is created during static initialisation.
const StatusSheetTable& H41StatusSheetTable() {
    static const StatusSheetTable table = MakeTable();
    return table;
}

// The base is constructed first, so the table comes from a function and not from a member, which
// would not exist yet.
StatusSheetH41::StatusSheetH41() : StatusSheet(H41StatusSheetTable()) {}

}  // namespace PrinterLib

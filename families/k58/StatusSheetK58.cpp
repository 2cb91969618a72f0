/*
 * Describes the items of the status sheet as data and leaves the work on them to the common
 * StatusSheet. The table is built by one function, kept by an accessor and given to the base class
 * when a sheet is constructed. Fetching a category goes through the base's RequestCategory, to
 * which this class adds only a log text.
 */
#include "families/k58/StatusSheetK58.h"

namespace PrinterLib {

namespace {

using namespace StatusSheetItemType;
using namespace StatusSheetRow;
constexpr std::int32_t kEight = 8;  // an array of eight elements
constexpr std::int32_t kPairs = StatusSheetOrder::kPairsFromEnd;

// A row holds the item number, the value type, the number of elements, the bytes of one element
// and the order in which elements are given out. {0x09, kText, kEight, 10, kPairs} is thus eight
// texts of 10 bytes each, 80 bytes together. Type and size go together: the kFlag rows have 1
// byte, the kIPv4 rows 4 and the kDateDigits rows 6, while kUnsigned comes with 1, 2 or 4.
StatusSheetTable MakeTable() {
    // Item numbers count within their category: 01h is a date in category 00h, an unsigned number
    // in 01h and eight texts in 04h.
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
             {0x01, kUnsigned, kOne, 2, kAsStored}, {0x02, kUnsigned, kOne, 2, kAsStored},
             {0x03, kUnsigned, kOne, 2, kAsStored}, {0x04, kFlag, kOne, 1, kAsStored},
             {0x05, kFlag, kOne, 1, kAsStored},     {0x09, kUnsigned, kOne, 1, kAsStored},
             {0x0F, kUnsigned, kOne, 1, kAsStored}, {0x12, kSignedInteger, kOne, 2, kAsStored},
             {0x16, kFlag, kOne, 1, kAsStored},     {0x35, kUnsigned, kOne, 1, kAsStored},
             {0x3B, kUnsigned, kOne, 2, kAsStored}, {0x3C, kFlag, kOne, 1, kAsStored},
             {0x3D, kFlag, kOne, 1, kAsStored},     {0x3E, kUnsigned, kOne, 2, kAsStored},
             {0x3F, kUnsigned, kOne, 1, kAsStored}, {0x40, kFlag, kOne, 1, kAsStored},
             {0x41, kUnsigned, kOne, 1, kAsStored}, {0x42, kUnsigned, kOne, 1, kAsStored},
             {0x43, kUnsigned, kOne, 1, kAsStored}, {0x44, kUnsigned, kOne, 1, kAsStored},
             {0x45, kUnsigned, kOne, 1, kAsStored}, {0x46, kFlag, kOne, 1, kAsStored},
             {0x47, kUnsigned, kOne, 1, kAsStored}, {0x48, kFlag, kOne, 1, kAsStored},
             {0x49, kFlag, kOne, 1, kAsStored},     {0x4A, kUnsigned, kOne, 2, kAsStored},
             {0x4B, kUnsigned, kOne, 1, kAsStored}, {0x4C, kFlag, kOne, 1, kAsStored},
             {0x4D, kUnsigned, kOne, 4, kAsStored}, {0x4F, kUnsigned, kOne, 1, kAsStored},
             {0x50, kFlag, kOne, 1, kAsStored},     {0x51, kSignedInteger, kOne, 1, kAsStored},
         }},
        {0x03,
         {
             {0x02, kUnsigned, kOne, 4, kAsStored},
         }},
        {0x04,
         {
             {0x01, kText, kEight, 9, kPairs},
             {0x04, kUnsigned, kEight, 1, kPairs},
             {0x05, kDateDigits, kEight, 6, kPairs},
             {0x06, kUnsigned, kOne, 1, kAsStored},
             {0x07, kUnsigned, kOne, 1, kAsStored},
             {0x09, kText, kEight, 10, kPairs},
             {0x0A, kText, kEight, 18, kPairs},
             {0x0D, kUnsigned, kOne, 1, kAsStored},
             {0x0E, kDateDigits, kOne, 6, kAsStored},
             {0x0F, kUnsigned, kOne, 1, kAsStored},
             {0x10, kDateDigits, kOne, 6, kAsStored},
         }},
        {0x05,
         {
             {0x01, kDateDigits, kAll, 6, kAsStored},
         }},
        {0x06,
         {
             {0x02, kDateDigits, kAll, 6, kAsStored},
         }},
        {0x07,
         {
             {0x01, kUnsignedLittleEndian, kAll, 2, kAsStored},
             {0x02, kDateDigits, kAll, 6, kAsStored},
         }},
    };
}

}  // namespace

const StatusSheetTable& K58StatusSheetTable() {
    static const StatusSheetTable table = MakeTable();
    return table;
}

// Calling the accessor makes sure that the table exists before the base constructor receives it,
// even for a sheet created during static initialisation.
StatusSheetK58::StatusSheetK58() : StatusSheet(K58StatusSheetTable()) {}

PIOErr StatusSheetK58::GetCategoryInfo(Io& io, Spec& spec, const StatusSheetCategory& category,
                                       Entry& entry) {
    ExchangeTexts texts;
    // The result's text follows directly, hence the space at the end. The other texts keep the
    // defaults of ExchangeTexts.
    texts.matchError = "error ";
    return RequestCategory(io, spec, category, entry, texts);
}

}  // namespace PrinterLib

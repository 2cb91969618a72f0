#pragma once

#include <picojson.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PrinterLib/Family.h"
#include "PrinterLib/SequenceExchange.h"
#include "PrinterLib/StatusSheetCategory.h"
#include "escp/EscpCommandSpec.h"
#include "printerio/PrinterIOFacade.h"
#include "support/PIOErr.h"

namespace PrinterLib {

// The printer's status sheet: numbered information categories, each asked
// for with one catalogue command and answered with a run of items (item
// number, data length, data), rendered as JSON by the class's table:
//   {"%02Xh" category: {"%02Xh" item: {"rawValue": "%02X"..., "value": ...}}}
// A family supplies a table per model (a sheet made with it, or a class
// named after the model that makes one). Sheets hold only their table's
// address and take no lock; a call runs on
// the caller's thread with an I/O facade the caller owns for its duration.
class StatusSheet {
public:
    using Io = printerIO::PrinterIOFacade;
    using Spec = ESCP::EscpCommandSpec;
    // A JSON member under construction: key and value.
    using Entry = std::pair<std::string, picojson::value>;

    static constexpr int kEveryCategory = -1;

    // What the item decoder made of one item.
    enum class ItemResult {
        kDecoded,      // the entry was filled (its "value" may be null)
        kRefused,      // the category is to be given up
        kNotAnObject,  // the entry's value is no object; nothing written
    };

    // The sheet of the model's traits in family (Family::Traits: the whole
    // name compared exactly, the family's other traits for any other name),
    // or null when the traits have none.
    static std::unique_ptr<StatusSheet> Create(const Family& family, const std::string& modelName);

    // A sheet without categories.
    StatusSheet();
    // A sheet of table. REQUIRES: table outlives the sheet (a family's
    // tables live until the process ends).
    explicit StatusSheet(const StatusSheetTable& table) : table_(&table) {}
    virtual ~StatusSheet() = default;

    // Asks for the table's categories in order (with a filter other than
    // kEveryCategory, only for the first category of that code that
    // succeeds) and adds one member per category gathered to out; a member
    // already in out is never replaced. OK when at least one category was
    // gathered, PrinterReply when none was or the table is empty. A failing
    // category is left out and the next one asked for; a stopped sequence
    // (SequenceStop.h) ends the walk with Shutdown, out keeping what was
    // gathered.
    virtual PIOErr Gather(Io& io, Spec& spec, picojson::object& out, int filter);

    // The sheet's categories: the table it was made with, or none.
    virtual const StatusSheetTable& GetCategoryTable() const;

    // Fills entry (whose value the caller has set to an empty object) with
    // one category's key and items: runs RequestCategory with the default
    // texts. A family whose printers differ in the exchange overrides it.
    virtual PIOErr GetCategoryInfo(Io& io, Spec& spec, const StatusSheetCategory& category,
                                   Entry& entry);

    // Decodes the item at item, which has available bytes up to the end of
    // its reply field, into entry (value an empty object): key "%02Xh" of
    // the item number, "rawValue" and "value" (null when the category has
    // no descriptor for it or its length does not fit the descriptor).
    // consumed receives the bytes the item occupies (2 + its data length).
    // Returns kDecoded when entry was filled; kRefused when the descriptor
    // cannot be applied or the item runs past available; kNotAnObject when
    // entry's value is not an object. Never reads outside
    // [item, item + available).
    static ItemResult DecodeCategoryItem(const std::uint8_t* item, std::size_t available,
                                         const StatusSheetCategory& category, Entry& entry,
                                         int& consumed);

    // Decodes every item of a reply field into items ("%02Xh" keys; the first
    // occurrence of an item number stays). Returns kDecoded, or the
    // decoder's result for the item that gave up the category (items then
    // holds the items before it).
    static ItemResult DecodeCategory(const std::vector<std::uint8_t>& field,
                                     const StatusSheetCategory& category, picojson::object& items);

    // The member key of a category or item number: "%02Xh".
    static std::string MemberKey(std::uint8_t number);

protected:
    // The category exchange: sends the catalogue's StatusSheetData with the
    // category's code, matches the answer and decodes its reply field into
    // entry. texts are the failure lines logged under "GetCategoryInfo" (by
    // default "error " + the PIOErr text for a failed send, the "Parse
    // error" line for a refused or unmatched reply). Returns the send result
    // when the send fails, PrinterReply for a reply that is not an answer,
    // BadArguments for an item that gives up the category, NotImplemented
    // when entry's value is not an object (nothing sent).
    PIOErr RequestCategory(Io& io, Spec& spec, const StatusSheetCategory& category, Entry& entry,
                           const ExchangeTexts& texts = {});

private:
    const StatusSheetTable* table_;
};

}  // namespace PrinterLib

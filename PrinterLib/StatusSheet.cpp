// The status sheet's gathering and its category exchange; the decoding of a
// reply field is in StatusSheetItem.cpp.
#include "PrinterLib/StatusSheet.h"

#include <cstdio>

#include "escp/EscpArray.h"

namespace PrinterLib {

// Two upper-case hex digits and "h", so 10 gives "0Ah". The largest value, "FFh", fills the
// four-byte buffer exactly with its terminator; a wider number type would be cut short.
std::string StatusSheet::MemberKey(std::uint8_t number) {
    char key[4];
    std::snprintf(key, sizeof key, "%02Xh", static_cast<unsigned>(number));
    return key;
}

// Asks for each category the filter lets through and adds the readable ones to out. One success is
// enough for OK; PrinterReply remains when none matches or all fail. On Shutdown, out keeps what
// was gathered before it.
PIOErr StatusSheet::Gather(Io& io, Spec& spec, picojson::object& out, int filter) {
    const StatusSheetTable& table = GetCategoryTable();
    PIOErr result = PIOErr::PrinterReply;
    for (const StatusSheetCategory& category : table) {
        if (filter != kEveryCategory && filter != static_cast<int>(category.code)) continue;
        Entry entry{std::string(), picojson::value(picojson::object())};
        const PIOErr rc = GetCategoryInfo(io, spec, category, entry);
        // A stopped sequence asks no further category.
        if (rc == PIOErr::Shutdown) return rc;
        if (rc != PIOErr::OK) continue;
        // emplace leaves a member already in out under this key as it was, yet the result still
        // becomes OK.
        out.emplace(std::move(entry.first), std::move(entry.second));
        result = PIOErr::OK;
        // Reached only after a success, so a failed match lets a later row with the same code be
        // tried.
        if (filter != kEveryCategory) break;
    }
    return result;
}

std::unique_ptr<StatusSheet> StatusSheet::Create(const Family& family,
                                                 const std::string& modelName) {
    // A model without a maker gives null, which callers must check for.
    const ModelTraits::StatusSheetMaker make = family.Traits(modelName).statusSheet;
    return make ? make() : nullptr;
}

namespace {

const StatusSheetTable& NoCategories() {
    static const StatusSheetTable none;
    return none;
}

// What the walk of a reply field means for the category.
PIOErr CategoryResult(StatusSheet::ItemResult decoded) {
    switch (decoded) {
        case StatusSheet::ItemResult::kDecoded:
            return PIOErr::OK;
        case StatusSheet::ItemResult::kRefused:
            return PIOErr::BadArguments;
        case StatusSheet::ItemResult::kNotAnObject:
            break;
    }
    return PIOErr::NotImplemented;
}

}  // namespace

// Starting on the empty table keeps table_ non-null, so Gather on such a sheet asks nothing and
// returns PrinterReply.
StatusSheet::StatusSheet() : table_(&NoCategories()) {}

const StatusSheetTable& StatusSheet::GetCategoryTable() const { return *table_; }

PIOErr StatusSheet::GetCategoryInfo(Io& io, Spec& spec, const StatusSheetCategory& category,
                                    Entry& entry) {
    return RequestCategory(io, spec, category, entry);
}

PIOErr StatusSheet::RequestCategory(Io& io, Spec& spec, const StatusSheetCategory& category,
                                    Entry& entry, const ExchangeTexts& texts) {
    // Checked before the exchange, because the decoder below writes straight into this object.
    if (!entry.second.is<picojson::object>()) return PIOErr::NotImplemented;
    auto pack = spec.StatusSheetData();
    pack.GetRequest().SetObj<unsigned char>(
        ESCP::EscpValueElementBase<unsigned char>(FieldName::kM2, 0), category.code);
    EscpCommand reply;
    const LogSite site{"GetCategoryInfo", __LINE__};
    const PIOErr rc = ExchangeMatched(io, pack, site, reply, texts);
    if (rc != PIOErr::OK) return rc;

    // The key is set before decoding, so a named entry may still be refused; only the result
    // tells.
    entry.first = MemberKey(category.code);
    const std::vector<std::uint8_t> field =
        pack.GetMatchedReply()->GetObj<std::vector<unsigned char>>(
            ESCP::EscpArray(FieldName::kReplyField, 0));
    return CategoryResult(DecodeCategory(field, category, entry.second.get<picojson::object>()));
}

}  // namespace PrinterLib

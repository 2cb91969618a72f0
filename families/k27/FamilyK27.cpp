/*
 * Describes the K27 printers to the common Family code. The four named models and the entry with
 * the empty name come from one helper, so they share their media tables and differ only in name
 * and status sheet. The constructor then sets the status, media-read, preheat and
 * information-section rules, and NewCatalogue makes a new command catalogue from the bank count.
 */
#include "families/k27/FamilyK27.h"

#include <memory>

#include "escp/EscpWire.h"
#include "families/k27/EscpCommandSpecK27.h"
#include "families/k27/MediaTablesK27.h"
#include "families/k27/ModelNames.h"
#include "families/k27/StatusRulesK27.h"
#include "families/k27/StatusSheetK27.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 10;

// sheet: null for the empty name, which has no status sheet.
ModelTraits K2700(const std::string& name, ModelTraits::StatusSheetMaker sheet) {
    ModelTraits traits = ModelTraits::Named(name);
    traits.statusSheet = sheet;
    // Only the address is kept, so the tables must outlive the traits; they do, as a
    // function-local static.
    traits.media = &MediaTablesK2700();
    return traits;
}

// The K27 printers have no heater.
PreheatPolicy NoPreheat() {
    PreheatPolicy policy;
    policy.present = false;
    return policy;
}

// A K27 announces every bank in its media list.
MediaReadRules MediaRules() {
    MediaReadRules rules;
    rules.listHoldsEveryBank = true;
    return rules;
}

}  // namespace

FamilyK27::FamilyK27()
    : Family("K27",
             {
                 K2700(ModelNameK27, ModelTraits::MakeSheet<StatusSheetK27>),
                 K2700(ModelNameK27H_FpFy, ModelTraits::MakeSheet<StatusSheetK27H_FpFy>),
                 K2700(ModelNameK27H_LcLm, ModelTraits::MakeSheet<StatusSheetK27H_LcLm>),
                 K2700(ModelNameK27H_OrVi, ModelTraits::MakeSheet<StatusSheetK27H_OrVi>),
             },
             K2700("", nullptr), kBankCount) {
    UseStatusRules(StatusRulesK27());
    UseMediaReadRules(MediaRules());
    UsePreheatPolicy(NoPreheat());
    UsePrinterInfoSections({ESCP::Wire::Extended::kInformationSection});
}

std::unique_ptr<ESCP::EscpCommandSpec> FamilyK27::NewCatalogue() const {
    return std::make_unique<ESCP::EscpCommandSpecK27>(BankCount());
}

}  // namespace PrinterLib

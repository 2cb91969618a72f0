/*
 * Describes the K47 printers to the common Family code through two helpers, which differ in the
 * media tables and the ink slot flag. K4700 serves the four VT-K4700 names; D4700 serves the
 * VT-D4700 and the entry with the empty name.
 */
#include "families/k47/FamilyK47.h"

#include <memory>

#include "families/k47/MediaTablesK47.h"
#include "families/k47/ModelNames.h"
#include "families/k47/StatusRulesK47.h"
#include "families/k47/StatusSheetK47.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 50;

ModelTraits K4700(const std::string& name, ModelTraits::StatusSheetMaker sheet) {
    ModelTraits traits = ModelTraits::Named(name);
    traits.hasInkSlots = true;
    traits.statusSheet = sheet;
    traits.media = &MediaTablesK4700();
    return traits;
}

// The VT-D4700, and what the family assumes of a model it does not know.
ModelTraits D4700(const std::string& name, ModelTraits::StatusSheetMaker sheet) {
    // hasInkSlots is not set here, so it keeps the value that Named gives it.
    ModelTraits traits = ModelTraits::Named(name);
    traits.statusSheet = sheet;
    traits.media = &MediaTablesD4700();
    return traits;
}

}  // namespace

FamilyK47::FamilyK47()
    : Family("K47",
             {
                 K4700(ModelNameK47, ModelTraits::MakeSheet<StatusSheetK47>),
                 K4700(ModelNameK47H_FpFy, ModelTraits::MakeSheet<StatusSheetK47H_FpFy>),
                 K4700(ModelNameK47H_LcLm, ModelTraits::MakeSheet<StatusSheetK47H_LcLm>),
                 K4700(ModelNameK47H_OrV, ModelTraits::MakeSheet<StatusSheetK47H_OrV>),
                 D4700(ModelNameD47, ModelTraits::MakeSheet<StatusSheetD47>),
             },
             D4700("", nullptr), kBankCount) {
    // The status rules are the only ones set here; the others stay as Family's constructor leaves
    // them.
    UseStatusRules(StatusRulesK47());
}

}  // namespace PrinterLib

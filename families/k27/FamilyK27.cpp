#include "families/k27/FamilyK27.h"

#include <memory>

#include "families/k27/CatalogueK27.h"
#include "families/k27/ModelNames.h"
#include "families/k27/SequenceK27.h"
#include "families/k27/StatusRulesK27.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 10;

}  // namespace

FamilyK27::FamilyK27()
    : Family("K27",
             {ModelTraits::Named(ModelNameK27), ModelTraits::Named(ModelNameK27H_FpFy),
              ModelTraits::Named(ModelNameK27H_LcLm), ModelTraits::Named(ModelNameK27H_OrVi)},
             ModelTraits::Named(""), kBankCount) {
    UseStatusRules(StatusRulesK27());
}

std::unique_ptr<ESCP::EscpCommandSpec> FamilyK27::NewCatalogue() const {
    return std::make_unique<ESCP::CatalogueK27>();
}

std::unique_ptr<VerrinSequence> FamilyK27::NewSequence() const {
    return std::make_unique<SequenceK27>(*this);
}

}  // namespace PrinterLib

#include "families/k58/FamilyK58.h"

#include <memory>

#include "families/k58/EscpCommandSpecK58.h"
#include "families/k58/ModelNames.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 50;

}  // namespace

FamilyK58::FamilyK58()
    : Family("K58", {ModelTraits::Named(ModelNameK58), ModelTraits::Named(ModelNameK63)},
             ModelTraits::Named(""), kBankCount) {}

std::unique_ptr<ESCP::EscpCommandSpec> FamilyK58::NewCatalogue() const {
    return std::make_unique<ESCP::EscpCommandSpecK58>();
}

}  // namespace PrinterLib

#include "families/k58/FamilyK58.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 50;

}  // namespace

FamilyK58::FamilyK58()
    : Family("K58",
             {ModelTraits::Named("ZELKO VT-K58000 Series"),
              ModelTraits::Named("ZELKO VT-K63000 Series")},
             ModelTraits::Named(""), kBankCount) {}

}  // namespace PrinterLib

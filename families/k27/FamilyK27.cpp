#include "families/k27/FamilyK27.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 10;

}  // namespace

FamilyK27::FamilyK27()
    : Family("K27",
             {ModelTraits::Named("ZELKO VT-K2700 Series"),
              ModelTraits::Named("ZELKO VT-K2700H Series FpFy"),
              ModelTraits::Named("ZELKO VT-K2700H Series LcLm"),
              ModelTraits::Named("ZELKO VT-K2700H Series OrVi")},
             ModelTraits::Named(""), kBankCount) {}

}  // namespace PrinterLib

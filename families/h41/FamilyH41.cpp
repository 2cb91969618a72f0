#include "families/h41/FamilyH41.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 50;

}  // namespace

FamilyH41::FamilyH41()
    : Family("H41", {ModelTraits::Named("ZELKO VT-H4100 Series")}, ModelTraits::Named(""),
             kBankCount) {}

}  // namespace PrinterLib

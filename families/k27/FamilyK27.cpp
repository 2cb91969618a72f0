#include "families/k27/FamilyK27.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 10;

ModelTraits Model(const std::string& name) {
    ModelTraits traits;
    traits.name = name;
    return traits;
}

}  // namespace

FamilyK27::FamilyK27()
    : Family("K27",
             {Model("ZELKO VT-K2700 Series"), Model("ZELKO VT-K2700H Series FpFy"),
              Model("ZELKO VT-K2700H Series LcLm"), Model("ZELKO VT-K2700H Series OrVi")},
             Model(""), kBankCount) {}

}  // namespace PrinterLib

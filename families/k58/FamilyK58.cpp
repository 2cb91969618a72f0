#include "families/k58/FamilyK58.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 50;

ModelTraits Model(const std::string& name) {
    ModelTraits traits;
    traits.name = name;
    return traits;
}

}  // namespace

FamilyK58::FamilyK58()
    : Family("K58", {Model("ZELKO VT-K58000 Series"), Model("ZELKO VT-K63000 Series")}, Model(""),
             kBankCount) {}

}  // namespace PrinterLib

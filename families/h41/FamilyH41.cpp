#include "families/h41/FamilyH41.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 50;

ModelTraits Model(const std::string& name) {
    ModelTraits traits;
    traits.name = name;
    return traits;
}

}  // namespace

FamilyH41::FamilyH41() : Family("H41", {Model("ZELKO VT-H4100 Series")}, Model(""), kBankCount) {}

}  // namespace PrinterLib

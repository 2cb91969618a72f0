// The shared printer fixtures of this program are made for the family a
// FamilyInUse names; without one there is no program family.
#include "tests/PrinterLib/ProgramFamily.h"

#include <stdexcept>

#include "tests/families/FamilyInUse.h"

namespace testutil {

namespace {

const PrinterLib::Family* inUse = nullptr;

}  // namespace

FamilyInUse::FamilyInUse(const PrinterLib::Family& family) {
    if (inUse != nullptr) throw std::logic_error("a family is already in use");
    inUse = &family;
}

FamilyInUse::~FamilyInUse() { inUse = nullptr; }

const PrinterLib::Family& ProgramFamily() {
    if (inUse == nullptr) throw std::logic_error("no family in use");
    return *inUse;
}

}  // namespace testutil

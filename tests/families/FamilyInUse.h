#pragma once

#include "PrinterLib/Family.h"

namespace testutil {

// This program runs the shared printer fixtures for each family in turn:
// while a FamilyInUse lives, ProgramFamily() is its family. Make it before
// the fixture it serves and keep it until that fixture is gone; one at a
// time.
class FamilyInUse {
public:
    explicit FamilyInUse(const PrinterLib::Family& family);
    ~FamilyInUse();
    FamilyInUse(const FamilyInUse&) = delete;
    FamilyInUse& operator=(const FamilyInUse&) = delete;
};

}  // namespace testutil

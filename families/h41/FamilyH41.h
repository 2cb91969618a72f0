#pragma once

#include "PrinterLib/Family.h"

namespace PrinterLib {

// The H41 family: the VT-H4100 model; 50 media banks.
class FamilyH41 : public Family {
public:
    FamilyH41();
};

}  // namespace PrinterLib

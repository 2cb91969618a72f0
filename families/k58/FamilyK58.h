#pragma once

#include "PrinterLib/Family.h"

namespace PrinterLib {

// The K58 family: the VT-K58000 and VT-K63000 models; 50 media banks.
class FamilyK58 : public Family {
public:
    FamilyK58();
};

}  // namespace PrinterLib

#pragma once

#include "PrinterLib/Family.h"

namespace PrinterLib {

// The K47 family: the VT-K4700 models with their three ink sets, which
// report ink slot states and have the colour shading reduction item with
// three base media, and the VT-D4700, which has neither and six base media;
// 50 media banks. Its catalogue and sequence are the common forms.
class FamilyK47 : public Family {
public:
    FamilyK47();
};

}  // namespace PrinterLib

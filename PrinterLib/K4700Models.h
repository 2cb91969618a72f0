#pragma once

#include "support/String.h"

namespace PrinterLib {

// The four VT-K4700 models of the K47 family (not the VT-D4700), by exact
// name: they report their ink slot states and have the colour shading
// reduction setting with three base media.
bool IsK4700Model(const zelko::String& model);

}  // namespace PrinterLib

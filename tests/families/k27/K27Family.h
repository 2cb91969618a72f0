/*
 * Gives the K27 tests one shared family object, built on first use.
 */
#pragma once

#include "families/k27/FamilyK27.h"

namespace testutil {

inline const PrinterLib::Family& K27Family() {
    static const PrinterLib::FamilyK27 family;
    return family;
}

}  // namespace testutil

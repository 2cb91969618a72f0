/*
 * Gives tests one shared K47 family object, built on first use.
 */
#pragma once

#include "families/k47/FamilyK47.h"

namespace testutil {

inline const PrinterLib::Family& K47Family() {
    static const PrinterLib::FamilyK47 family;
    return family;
}

}  // namespace testutil

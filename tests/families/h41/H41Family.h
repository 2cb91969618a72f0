/*
 * Gives tests one shared H41 family, built on first use.
 */
#pragma once

#include "families/h41/FamilyH41.h"

namespace testutil {

inline const PrinterLib::Family& H41Family() {
    static const PrinterLib::FamilyH41 family;
    return family;
}

}  // namespace testutil

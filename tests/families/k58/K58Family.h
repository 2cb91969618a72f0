/*
 * Gives the tests one shared const family object, built on first use.
 */
#pragma once

#include "families/k58/FamilyK58.h"

namespace testutil {

inline const PrinterLib::Family& K58Family() {
    static const PrinterLib::FamilyK58 family;
    return family;
}

}  // namespace testutil

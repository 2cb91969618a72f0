#pragma once

#include "tests/families/h41/H41Family.h"
#include "tests/families/k27/K27Family.h"
#include "tests/families/k47/K47Family.h"
#include "tests/families/k58/K58Family.h"

namespace testutil {

// The four families, by the names the tables over all of them use.
inline const PrinterLib::Family& K47 = K47Family();
inline const PrinterLib::Family& K27 = K27Family();
inline const PrinterLib::Family& K58 = K58Family();
inline const PrinterLib::Family& H41 = H41Family();

}  // namespace testutil

#pragma once

#include "support/CaughtException.h"
#include "support/PIOErr.h"

namespace Verrin {

// Runs one operation of a handler and returns its result, so that the
// handler still sends its one reply when the operation throws. Request
// content the operation cannot use (a member of the wrong type, a
// non-number in a list) answers BadArguments; a program fault Fatal; memory
// exhaustion BadMemory. The exception is logged under "Guarded".
template <typename Operation>
PIOErr Guarded(const Operation& operation) {
    try {
        return operation();
    } catch (...) {
        return ZLOG_CURRENT_EXCEPTION(PIOErr::BadArguments);
    }
}

}  // namespace Verrin

#pragma once

#include <string>

#include "support/PIOErr.h"

namespace zelko {

// What the exception being handled means at a thread or handler boundary:
// the result to answer with and the log text. The one place that decides
// it, so that every boundary answers a fault the same way.
struct CaughtException {
    PIOErr result;
    std::string text;
};

// The text before the what of an exception that is neither a program fault
// nor memory exhaustion, where the boundary gives none of its own.
inline constexpr char kErrorPrefix[] = "error: ";

// REQUIRES: called inside a catch block (rethrows the current exception).
// By the kind of exception:
//   zelko::implementation_error  Fatal, "error: program fault: " + what,
//                                with " (function:line)" when it has them
//   std::bad_alloc               BadMemory, "error: " + what
//   other std::exception         otherResult, otherPrefix + what
//   long                         otherResult, "error: #" + number
//   anything else                otherResult, "unknown error occurred."
// otherResult is BadArguments where the exception can only come from
// request content the operation could not use (a member of the wrong type,
// a text that does not convert).
CaughtException DescribeCurrentException(PIOErr otherResult = PIOErr::BadArguments,
                                         const char* otherPrefix = kErrorPrefix);

// Logs DescribeCurrentException's text under function and line and returns
// its result. Same precondition. Never throws: when the text cannot be
// built, the result is returned without a line.
PIOErr LogCurrentException(const char* function, int line,
                           PIOErr otherResult = PIOErr::BadArguments,
                           const char* otherPrefix = kErrorPrefix) noexcept;

// The boundary's place, for ZLOG_CURRENT_EXCEPTION.
struct CurrentExceptionLog {
    const char* function;
    int line;
    PIOErr operator()(PIOErr otherResult = PIOErr::BadArguments,
                      const char* otherPrefix = kErrorPrefix) const noexcept {
        return LogCurrentException(function, line, otherResult, otherPrefix);
    }
};

}  // namespace zelko

// LogCurrentException under the calling function's name and line, with an
// optional otherResult and otherPrefix.
#define ZLOG_CURRENT_EXCEPTION(...) (::zelko::CurrentExceptionLog{__func__, __LINE__}(__VA_ARGS__))

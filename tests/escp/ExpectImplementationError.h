#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/ImplementationError.h"

namespace testutil {

// Runs `action` and checks that it throws zelko::implementation_error with
// the message and function name; returns the line it carried (0 when none).
template <typename Action>
int ExpectImplementationError(Action&& action, const char* message, const char* function) {
    try {
        action();
    } catch (const zelko::implementation_error& e) {
        EXPECT_STREQ(e.what(), message);
        EXPECT_STREQ(e.GetFunction(), function);
        EXPECT_GT(e.GetLine(), 0);
        return e.GetLine();
    }
    ADD_FAILURE() << "expected implementation_error \"" << message << "\" from " << function;
    return 0;
}

}  // namespace testutil

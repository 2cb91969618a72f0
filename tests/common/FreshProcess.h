#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>

namespace testutil {

// Runs `check` in a freshly executed process of the test program (a death
// test in "threadsafe" style), for code whose process-wide state is computed
// once. The child has a scratch working directory of its own; it ends with
// status 0 only when every check passed, and writes its failures to stderr,
// where the parent's report shows them.
inline void ExpectInFreshProcess(const std::function<void()>& check) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            check();
            const auto& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
            for (int i = 0; i < result.total_part_count(); ++i) {
                const auto& part = result.GetTestPartResult(i);
                if (part.failed()) {
                    std::cerr << part.file_name() << ":" << part.line_number() << ": "
                              << part.summary() << "\n";
                }
            }
            std::exit(result.Failed() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace testutil

// Test entry point: every test executable works in a scratch working
// directory of its own, so nothing touches the agent's fixed paths.
#include <gtest/gtest.h>

#include "tests/common/Scratch.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testutil::UseScratchWorkingDirectory();
    return RUN_ALL_TESTS();
}

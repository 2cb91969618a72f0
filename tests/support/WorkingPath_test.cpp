#include "support/WorkingPath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Logger.h"
#include "tests/common/Files.h"
#include "tests/common/FreshProcess.h"
#include "tests/common/Scratch.h"

namespace fs = boost::filesystem;

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The temp and library paths are kept once computed, so the cases that ask
// for them run in a fresh process.
class WorkingPathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WorkingPathTest, TempAndLibraryAreMadeWithEveryPermissionAdded) {
    testutil::ExpectInFreshProcess([] {
        const std::string& work = testutil::UseScratchWorkingDirectory();
        EXPECT_EQ(GetWorkingPath(), work);
        ::umask(022);
        EXPECT_EQ(GetWorkingTempPath(), work + "temp");
        EXPECT_EQ(GetWorkingLibraryPath(), work + "library");
        EXPECT_EQ(ModeOf(work + "temp"), 0777u);
        EXPECT_EQ(ModeOf(work + "library"), 0777u);
        // Kept: a later change of the directory is not looked at again.
        fs::remove(work + "temp");
        EXPECT_EQ(GetWorkingTempPath(), work + "temp");
        EXPECT_FALSE(fs::exists(work + "temp"));
    });
}

TEST_F(WorkingPathTest, ExistingEntriesAreLeftAsTheyAre) {
    testutil::ExpectInFreshProcess([] {
        const std::string& work = testutil::UseScratchWorkingDirectory();
        fs::create_directory(work + "temp");
        fs::permissions(work + "temp", fs::owner_all);
        const std::string target = testutil::MakeScratchDirectory("verrin-library");
        fs::permissions(target, fs::owner_all);
        fs::create_directory_symlink(target, work + "library");
        EXPECT_EQ(GetWorkingTempPath(), work + "temp");
        EXPECT_EQ(GetWorkingLibraryPath(), work + "library");
        EXPECT_EQ(ModeOf(work + "temp"), 0700u);
        EXPECT_EQ(ModeOf(target), 0700u);
        EXPECT_TRUE(fs::is_symlink(work + "library"));
        fs::remove_all(target);
    });
}

TEST_F(WorkingPathTest, MissingWorkingDirectoryEndsTheProcess) {
    EXPECT_EXIT(
        {
            testing_only::SetWorkingPathForTesting(testutil::UseScratchWorkingDirectory() +
                                                   "missing/");
            GetWorkingPath();
        },
        ::testing::ExitedWithCode(255), "^/.*/missing/ does not exists\\.\n$");
}

TEST_F(WorkingPathTest, AnyEntryCountsAsTheWorkingDirectory) {
    testutil::ExpectInFreshProcess([] {
        const std::string plain = testutil::UseScratchWorkingDirectory() + "plain";
        std::ofstream(plain) << "x";
        testing_only::SetWorkingPathForTesting(plain);
        EXPECT_EQ(GetWorkingPath(), plain);
    });
}

// With a plain file as the working directory nothing can be made below it.
TEST_F(WorkingPathTest, TempThatCannotBeMadeEndsTheProcess) {
    EXPECT_EXIT(
        {
            const std::string plain = testutil::UseScratchWorkingDirectory() + "plain";
            std::ofstream(plain) << "x";
            testing_only::SetWorkingPathForTesting(plain);
            GetWorkingTempPath();
        },
        ::testing::ExitedWithCode(255), "");
}

TEST_F(WorkingPathTest, LibraryThatCannotBeMadeIsOnlyLogged) {
    testutil::ExpectInFreshProcess([] {
        const std::string work = testutil::UseScratchWorkingDirectory();
        zelko::Logger::GetInstance().Open(work + "day");
        const std::string plain = work + "plain";
        std::ofstream(plain) << "x";
        testing_only::SetWorkingPathForTesting(plain);
        EXPECT_EQ(GetWorkingLibraryPath(), plain + "/library");
        const std::string log = testutil::ReadFile(work + "day.log");
        EXPECT_NE(log.find("\toperator():"), std::string::npos) << log;
        EXPECT_NE(log.find("\terror: " + plain + "/library does not exists.\n"), std::string::npos)
            << log;
    });
}

}  // namespace

#include "printerio/pelok/PelokLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/common/Scratch.h"
#include "tests/common/SecondName.h"

namespace fs = boost::filesystem;

namespace {

class PelokLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testutil::MakeScratchDirectory("pelok-log");
        dir_ = root_ + "/Pelok";
        testing_only::SetPelokLogDirectoryForTesting(dir_);
    }
    void TearDown() override {
        testing_only::SetPelokLogDirectoryForTesting("/nonexistent/Pelok");
        fs::remove_all(root_);
    }
    std::string Log() const { return dir_ + "/log.txt"; }

    std::string root_;
    std::string dir_;
};

TEST_F(PelokLogTest, WritesOnlyWhileTheDirectoryExists) {
    PelokLog("Open", 12, "----- Open Start %x -----", 0xabcu);
    EXPECT_FALSE(fs::exists(dir_));  // never created by the trace

    ASSERT_TRUE(fs::create_directory(dir_));
    PelokLog("Open", 12, "----- Open Start %x -----", 0xabcu);
    const std::string text = testutil::ReadFile(Log());
    const std::regex line(R"(\[\d{4}/\d\d/\d\d\((Sun|Mon|Tue|Wed|Thu|Fri|Sat)\) \d\d:\d\d:\d\d\] )"
                          R"(Open\(12\) : ----- Open Start abc -----\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;

    PelokLog("Send", 40, "second %d", 2);
    EXPECT_NE(std::string::npos, testutil::ReadFile(Log()).find("Send(40) : second 2\n"));

    fs::remove_all(dir_);
    PelokLog("Close", 50, "gone");
    EXPECT_FALSE(fs::exists(dir_));
}

// /tmp is shared: a FIFO planted at the trace file's name must not stall
// the thread that traces (and every other one behind the trace's mutex).
TEST_F(PelokLogTest, NeverWaitsOnAFifo) {
    ASSERT_TRUE(fs::create_directory(dir_));
    testutil::PlantFifo(Log());
    EXPECT_TRUE(testutil::EndsWithoutWaitingOn(Log(), [] { PelokLog("Open", 1, "lost"); }));
    EXPECT_TRUE(testutil::IsFifo(Log()));
}

TEST_F(PelokLogTest, NeverFollowsALink) {
    ASSERT_TRUE(fs::create_directory(dir_));
    const std::string target = root_ + "/elsewhere.txt";
    fs::create_symlink(target, Log());
    PelokLog("Open", 1, "x");
    EXPECT_FALSE(fs::exists(target));

    fs::remove(Log());
    fs::remove(dir_);
    const std::string realDir = root_ + "/real";
    fs::create_directory(realDir);
    fs::create_directory_symlink(realDir, dir_);
    PelokLog("Open", 1, "y");
    EXPECT_FALSE(fs::exists(realDir + "/log.txt"));
}

// Every directory on the way below /tmp can be replaced by a link: the
// trace then writes nowhere, and the link's target keeps its file as it was.
TEST_F(PelokLogTest, ALinkAtAnyDirectoryOnTheWayIsNotFollowed) {
    const std::string victim = root_ + "/victim";
    fs::create_directories(victim + "/Pelok");
    { std::ofstream(victim + "/Pelok/log.txt") << "another user's trace\n"; }
    fs::permissions(victim + "/Pelok/log.txt", fs::owner_read | fs::owner_write);
    const auto before = testutil::TreeOf(victim);
    fs::create_directory_symlink(victim, root_ + "/Zelko");
    testing_only::SetPelokLogDirectoryForTesting(root_ + "/Zelko/Pelok");
    PelokLog("Open", 1, "must not arrive");
    EXPECT_EQ(testutil::TreeOf(victim), before);

    fs::remove(root_ + "/Zelko");
    fs::create_directories(root_ + "/Zelko/Pelok");
    PelokLog("Open", 2, "arrives");
    EXPECT_NE(testutil::ReadFile(root_ + "/Zelko/Pelok/log.txt").find("arrives"),
              std::string::npos);
}

// /tmp is shared: another's file given the trace file's name as a second
// name takes no line; with the name the trace's own again, lines arrive.
TEST_F(PelokLogTest, NeverWritesIntoAFileWithASecondName) {
    ASSERT_TRUE(fs::create_directory(dir_));
    const testutil::SecondNamedFile other;
    other.LinkAt(Log());
    PelokLog("Open", 1, "must not arrive");
    EXPECT_EQ(other.State(), other.Initial());

    fs::remove(Log());
    PelokLog("Open", 2, "arrives");
    EXPECT_NE(testutil::ReadFile(Log()).find("arrives"), std::string::npos);
}

}  // namespace

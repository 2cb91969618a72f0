/*
 * Checks how zelko::InputFileStream opens, reads and hands over a file when moved. The fixture is
 * built anew for each test: it writes a three-word file into a scratch directory and removes the
 * directory afterwards. A missing name, a symbolic link and a FIFO must each leave the stream
 * closed with its fail state set.
 */
#include "support/InputFileStream.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>

#include "tests/common/Fifo.h"
#include "tests/common/Scratch.h"

namespace fs = boost::filesystem;

namespace {

class InputFileStreamTest : public ::testing::Test {
protected:
    InputFileStreamTest() : dir_(testutil::MakeScratchDirectory("verrin-stream")) {
        // The temporary stream closes at the end of this statement, so the 18 bytes (5+1+6+1+5)
        // are on disk before a test opens the file.
        std::ofstream(File().string(), std::ios::binary) << "first second third";
    }
    ~InputFileStreamTest() override { fs::remove_all(dir_); }
    fs::path File() const { return dir_ / "data.bin"; }

    const fs::path dir_;
};

TEST_F(InputFileStreamTest, StartsClosedAndGoodLikeAnIfstream) {
    zelko::InputFileStream in;
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.good());
    in.open((dir_ / "missing").string(), std::ios::in);
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
}

TEST_F(InputFileStreamTest, ReadsThroughMovesWithoutLosingItsPlace) {
    zelko::InputFileStream in;
    in.open(File().string(), std::ios::in | std::ios::binary);
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(in.size(), 18u);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "first");

    // Only "first" has been extracted, so the read position and any buffered characters must move
    // along for the next word to be "second".
    zelko::InputFileStream moved(std::move(in));
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(moved.is_open());
    EXPECT_EQ(moved.mode(), std::ios::in | std::ios::binary);
    moved >> word;
    EXPECT_EQ(word, "second");

    zelko::InputFileStream assigned;
    assigned = std::move(moved);
    assigned >> word;
    EXPECT_EQ(word, "third");
    // Reading "third" ran into the end of the file, so one more extraction fails.
    EXPECT_FALSE(assigned >> word) << "end of file";
}

TEST_F(InputFileStreamTest, RefusesALinkAsLastComponent) {
    // The target exists and opens in the test above, so only the link can cause the failure.
    fs::create_symlink(File(), dir_ / "link");
    zelko::InputFileStream in;
    in.open((dir_ / "link").string(), std::ios::in);
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
}

// The library's directories are writable by all: a FIFO in place of a
// data file is refused at once, never waited on for a writer.
TEST_F(InputFileStreamTest, FifoIsRefusedWithoutWaiting) {
    const fs::path fifo = dir_ / "pipe.bin";
    testutil::PlantFifo(fifo);
    zelko::InputFileStream in;
    EXPECT_TRUE(testutil::EndsWithoutWaitingOn(fifo, [&] { in.open(fifo.string(), std::ios::in); }));
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
}

}  // namespace

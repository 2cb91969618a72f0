/*
 * Checks where the access log writes and when it refuses to. Its state is shared by the whole
 * process: RecordDirectoryOf notes the database's directory, the first Write settles whether
 * DBLOG/db.log below it is usable, and that decision stands until the reset. The fixture therefore
 * gives a test a new directory and resets before the first line. Several tests put a link, a FIFO
 * or another's file in the log's place and check that it is left as it was.
 */
#include "db/DBAccessLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/common/Scratch.h"
#include "tests/common/SecondName.h"

namespace {

namespace fs = boost::filesystem;

// A database directory of its own, with or without the log directory.
class DBAccessLogTest : public ::testing::Test {
protected:
    // RecordDirectoryOf takes a file path and cuts off the name, so a database name is added
    // though no such file is made. The reset makes the next Write decide afresh for this
    // directory.
    void UseDirectory(bool withLogDirectory) {
        dir_ = testutil::MakeScratchDirectory("dblog");
        if (withLogDirectory) fs::create_directory(dir_ / "DBLOG");
        db::DBAccessLog::RecordDirectoryOf((dir_ / "database.db").string());
        db::testing_only::ResetAccessLogForTesting();
    }
    // Without this a later test could inherit the decision taken for this directory.
    void TearDown() override { db::testing_only::ResetAccessLogForTesting(); }

    fs::path LogFile() const { return dir_ / "DBLOG" / "db.log"; }

    fs::path dir_;
};

// The group catches the message after the date. It is used with regex_match, so a line with
// anything before the date fails.
const std::regex kLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d -- (.*))");

TEST_F(DBAccessLogTest, WritesDatedLinesBesideTheDatabase) {
    UseDirectory(true);
    db::DBAccessLog::Write("no such table: printers");
    db::DBAccessLog::Write("second");
    std::istringstream lines(testutil::ReadFile(LogFile()));
    std::string line;
    std::smatch match;
    ASSERT_TRUE(std::getline(lines, line));
    ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
    EXPECT_EQ(match[1], "no such table: printers");
    ASSERT_TRUE(std::getline(lines, line));
    ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
    EXPECT_EQ(match[1], "second");
    EXPECT_FALSE(std::getline(lines, line));
}

TEST_F(DBAccessLogTest, AppendsToAnExistingLog) {
    UseDirectory(true);
    { std::ofstream(LogFile().string()) << "earlier line\n"; }
    db::DBAccessLog::Write("later");
    const std::string text = testutil::ReadFile(LogFile());
    // rfind from position 0 can match only at the very start, so this fails if the old content was
    // cut off or moved.
    EXPECT_EQ(text.rfind("earlier line\n", 0), 0u) << text;
    EXPECT_NE(text.find(" -- later\n"), std::string::npos) << text;
}

TEST_F(DBAccessLogTest, WithoutTheLogDirectoryNothingIsMadeEvenLater) {
    UseDirectory(false);
    db::DBAccessLog::Write("lost");
    EXPECT_FALSE(fs::exists(dir_ / "DBLOG"));
    // The decision is taken once, at the first line.
    fs::create_directory(dir_ / "DBLOG");
    db::DBAccessLog::Write("lost too");
    EXPECT_FALSE(fs::exists(LogFile()));
}

TEST_F(DBAccessLogTest, NeverWritesThroughALink) {
    UseDirectory(true);
    const fs::path target = dir_ / "elsewhere";
    { std::ofstream(target.string()) << "keep\n"; }
    // The target exists, so a write that followed the link would show up in its content.
    fs::create_symlink(target, LogFile());
    db::DBAccessLog::Write("must not arrive");
    EXPECT_EQ(testutil::ReadFile(target), "keep\n");
}

// "DBLOG" can be replaced by a link to another directory holding a log of
// that name: nothing is written there, and its file keeps its mode.
TEST_F(DBAccessLogTest, NeverWritesThroughALinkInPlaceOfTheLogDirectory) {
    UseDirectory(false);
    const std::string victim = testutil::MakeScratchDirectory("dblog-victim");
    { std::ofstream(victim + "/db.log") << "keep\n"; }
    fs::permissions(victim + "/db.log", fs::owner_read | fs::owner_write);
    const auto before = testutil::TreeOf(victim);
    // The name DBLOG is still free because the directory was not made above; otherwise the link
    // could not be created.
    fs::create_directory_symlink(victim, dir_ / "DBLOG");
    db::DBAccessLog::Write("must not arrive");
    EXPECT_EQ(testutil::TreeOf(victim), before);
    fs::remove_all(victim);
}

// The database directory is shared: a FIFO at the log's name loses the
// lines instead of stalling every database access once its pipe is full.
TEST_F(DBAccessLogTest, NeverWritesIntoAFifo) {
    UseDirectory(true);
    testutil::PlantFifo(LogFile());
    EXPECT_TRUE(testutil::EndsWithoutWaitingOn(LogFile(), [] {
        // A thousand lines of 1024 bytes come to about 1 MB, far more than the 64 KiB a Linux pipe
        // holds by default, so writing them all into the FIFO would fill it.
        const std::string line(1024, 'x');
        for (int i = 0; i < 1000; ++i) db::DBAccessLog::Write(line);
    }));
    EXPECT_TRUE(testutil::IsFifo(LogFile()));
}

TEST_F(DBAccessLogTest, ElapsedTimeWritesOneTimingLine) {
    // The elapsed time is known only when the timer is destroyed, so the inner braces must close
    // before the file is read.
    UseDirectory(true);
    { db::DBAccessLog::ElapsedTime timer("SELECT name from printers"); }
    std::smatch match;
    std::string text = testutil::ReadFile(LogFile());
    ASSERT_FALSE(text.empty());
    text.pop_back();  // the line end
    ASSERT_TRUE(std::regex_match(text, match, kLine)) << text;
    // Four spaces and one digit make up the five-character field for a time from 0 to 9 ms.
    EXPECT_TRUE(std::regex_match(std::string(match[1]),
                                 std::regex(R"(\[ {4}\d ms\] SELECT name from printers)")))
        << match[1];
}

TEST(DBAccessLogFormatTest, TimingMessagePadsTheMilliseconds) {
    // Five is a minimum width: 12 gets three spaces, 99999 fills the field, and 123456 runs over
    // it uncut.
    const std::pair<long long, const char*> cases[] = {
        {0, "[    0 ms] S"},
        {12, "[   12 ms] S"},
        {99999, "[99999 ms] S"},
        {123456, "[123456 ms] S"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(db::DBAccessLog::TimingMessage(ms, "S"), text);
}

TEST(DBAccessLogDirectoryTest, DirectoryIsTheTextBeforeTheLastSeparator) {
    db::DBAccessLog::RecordDirectoryOf("/work/base/database.db");
    EXPECT_EQ(db::DBAccessLog::RecordedDirectory(), "/work/base");
    // No usable separator: the recorded directory stays.
    for (const char* path : {"database.db", "/database.db", "C:\\data\\database.db", ""}) {
        // A separator at the very start would leave an empty directory, and the path with
        // backslashes has no '/' at all, so neither replaces the earlier value.
        db::DBAccessLog::RecordDirectoryOf(path);
        EXPECT_EQ(db::DBAccessLog::RecordedDirectory(), "/work/base") << path;
    }
    // Backslashes are ordinary characters here; the text is split at the last '/' alone.
    db::DBAccessLog::RecordDirectoryOf("/\\share\\db/x");
    EXPECT_EQ(db::DBAccessLog::RecordedDirectory(), "/\\share\\db");
    db::DBAccessLog::RecordDirectoryOf("relative/dir/database.db");
    EXPECT_EQ(db::DBAccessLog::RecordedDirectory(), "relative/dir");
}

// Another's file given the log's name as a second name takes no line.
TEST_F(DBAccessLogTest, NeverWritesIntoAFileWithASecondName) {
    UseDirectory(true);
    const testutil::SecondNamedFile other;
    // A second name is a hard link, so the log's path is a regular file and a check for symbolic
    // links would not notice it.
    other.LinkAt(LogFile());
    db::DBAccessLog::Write("must not arrive");
    EXPECT_EQ(other.State(), other.Initial());
}

}  // namespace

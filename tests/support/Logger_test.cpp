#include "support/Logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/common/Scratch.h"
#include "tests/common/SecondName.h"

namespace fs = boost::filesystem;
using testutil::kNobody;

namespace {

class LoggerTest : public ::testing::Test {
protected:
    const fs::path dir_ = testutil::MakeScratchDirectory("verrin-log");
    void TearDown() override { fs::remove_all(dir_); }
    std::string Base(const char* name) const { return (dir_ / name).string(); }
};

TEST_F(LoggerTest, WritesOneTabSeparatedLinePerCall) {
    auto& log = zelko::Logger::GetInstance();
    log.Write("Dropped", 1, "before any file is open");
    log.Open(Base("2026-01-02"));
    log.Write("Save", 132, "the message");

    EXPECT_EQ(testutil::ReadFile(dir_ / "2026-01-02w.log"), "");
    const std::string text = testutil::ReadFile(dir_ / "2026-01-02.log");
    const std::regex line(
        "([0-9]+)\t[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\t"
        "Save:132\tthe message\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << text;
    EXPECT_EQ(std::stoi(m[1]), getpid());

    for (const char* name : {"2026-01-02.log", "2026-01-02w.log"}) {
        struct stat st {};
        ASSERT_EQ(stat((dir_ / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0777u) << name;
    }
}

TEST_F(LoggerTest, ZlogNamesTheCallingFunction) {
    zelko::Logger::GetInstance().Open(Base("day"));
    ZLOG("value ", 5);
    EXPECT_NE(testutil::ReadFile(dir_ / "day.log").find("\tTestBody:"), std::string::npos);
    EXPECT_NE(testutil::ReadFile(dir_ / "day.log").find("\tvalue 5\n"), std::string::npos);
}

TEST_F(LoggerTest, OpenKeepsOrMovesTheFileByWhetherTheNewNameExists) {
    auto& log = zelko::Logger::GetInstance();
    log.Open("");  // changes nothing
    log.Open(Base("a"));
    log.Write("f", 1, "one");
    log.Open(Base("a"));
    log.Write("f", 2, "two");
    log.Open(Base("b"));  // new name: moves
    log.Write("f", 3, "three");
    log.Open(Base("a"));  // exists already: keeps writing b
    log.Write("f", 4, "four");

    const std::string a = testutil::ReadFile(dir_ / "a.log");
    const std::string b = testutil::ReadFile(dir_ / "b.log");
    EXPECT_NE(a.find("one"), std::string::npos);
    EXPECT_NE(a.find("two"), std::string::npos);
    EXPECT_EQ(a.find("three"), std::string::npos);
    EXPECT_NE(b.find("three"), std::string::npos);
    EXPECT_NE(b.find("four"), std::string::npos);
}

TEST_F(LoggerTest, RemovedFileIsCreatedAgainAndRestartAppends) {
    auto& log = zelko::Logger::GetInstance();
    log.Open(Base("r"));
    log.Write("f", 1, "first");
    fs::remove(dir_ / "r.log");
    log.Open(Base("r"));
    log.Write("f", 2, "second");
    const std::string text = testutil::ReadFile(dir_ / "r.log");
    EXPECT_EQ(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("second"), std::string::npos);
}

TEST_F(LoggerTest, MissingDirectoryDropsLinesUntilALaterOpenSucceeds) {
    auto& log = zelko::Logger::GetInstance();
    testing::internal::CaptureStderr();
    log.Open((dir_ / "missing" / "day").string());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(err.empty());
    log.Write("f", 1, "lost");
    log.Open(Base("found"));
    log.Write("f", 2, "kept");
    EXPECT_NE(testutil::ReadFile(dir_ / "found.log").find("kept"), std::string::npos);
    EXPECT_EQ(testutil::ReadFile(dir_ / "found.log").find("lost"), std::string::npos);
}

TEST_F(LoggerTest, DoesNotFollowALinkInTheLogDirectory) {
    const fs::path target = dir_ / "elsewhere";
    { std::ofstream(target.string()) << "untouched"; }
    fs::permissions(target, fs::owner_read | fs::owner_write);
    fs::create_symlink(target, dir_ / "linked.log");
    auto& log = zelko::Logger::GetInstance();
    testing::internal::CaptureStderr();
    log.Open(Base("linked"));
    testing::internal::GetCapturedStderr();
    log.Write("f", 1, "must not reach the link target");
    EXPECT_EQ(testutil::ReadFile(target), "untouched");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0777, 0777u) << "the link target's mode was widened";
}

// A link at a directory on the way to the day's files is not followed
// either: the open fails as for a missing directory, and the link's target
// keeps its names, modes and contents.
TEST_F(LoggerTest, DoesNotFollowALinkAtADirectoryOnTheWay) {
    const fs::path victim = dir_ / "victim";
    fs::create_directory(victim);
    { std::ofstream((victim / "day.log").string()) << "untouched"; }
    fs::permissions(victim / "day.log", fs::owner_read | fs::owner_write);
    const auto before = testutil::TreeOf(victim);
    fs::create_directory_symlink(victim, dir_ / "printer");
    auto& log = zelko::Logger::GetInstance();
    testing::internal::CaptureStderr();
    log.Open((dir_ / "printer" / "day").string());
    const std::string err = testing::internal::GetCapturedStderr();
    log.Write("f", 1, "must not reach the link target");
    EXPECT_NE(err.find((dir_ / "printer").string()), std::string::npos) << err;
    EXPECT_EQ(testutil::TreeOf(victim), before);
}

// The log directory is writable by all: a FIFO planted at the day's name
// must not take the lines of every thread that logs hostage once its pipe
// is full. The lines are lost instead, and a later file works again.
TEST_F(LoggerTest, FifoAtTheDaysNameLosesTheLinesWithoutWaiting) {
    auto& log = zelko::Logger::GetInstance();
    log.Open(Base("before"));
    // The agent meets the FIFO with no file open, as after an open on a
    // missing directory. A file still open would be kept, the FIFO's name
    // existing, and the FIFO never opened.
    testing::internal::CaptureStderr();
    log.Open((dir_ / "missing" / "day").string());
    testing::internal::GetCapturedStderr();
    const fs::path fifo = dir_ / "planted.log";
    testutil::PlantFifo(fifo);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(testutil::EndsWithoutWaitingOn(fifo, [&] {
        log.Open(Base("planted"));
        // Far more than a pipe holds.
        const std::string line(1024, 'x');
        for (int i = 0; i < 1000; ++i) log.Write("f", i, line);
    }));
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty()) << "the failed file is reported";
    EXPECT_TRUE(testutil::IsFifo(fifo));
    EXPECT_EQ(testutil::ReadFile(dir_ / "before.log"), "") << "the file before took the lines";

    log.Open(Base("after"));
    log.Write("f", 1, "written again");
    EXPECT_NE(testutil::ReadFile(dir_ / "after.log").find("written again"), std::string::npos);
}

// The rotation asks for the next day's name; a FIFO there is a name that
// exists, so the logger keeps its file, and adding the rights to the FIFO
// fails at once instead of waiting for a writer.
TEST_F(LoggerTest, FifoAtTheNextDaysNameKeepsTheDaysFileWithoutWaiting) {
    auto& log = zelko::Logger::GetInstance();
    log.Open(Base("today"));
    const fs::path fifo = dir_ / "tomorrow.log";
    testutil::PlantFifo(fifo);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(testutil::EndsWithoutWaitingOn(fifo, [&] { log.Open(Base("tomorrow")); }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tomorrow.log"), std::string::npos) << err;
    EXPECT_TRUE(testutil::EndsWithoutWaitingOn(fifo, [&] { log.Write("f", 1, "still today"); }));
    EXPECT_NE(testutil::ReadFile(dir_ / "today.log").find("still today"), std::string::npos);
    EXPECT_TRUE(testutil::IsFifo(fifo));
}

// The log directory is writable by all: another's file given a second name
// at the day's log or wide log name is neither written nor widened. Its
// file's failure is reported, and a later file takes the lines again.
TEST_F(LoggerTest, AFileWithASecondNameAtADaysNameIsNeitherWrittenNorWidened) {
    auto& log = zelko::Logger::GetInstance();
    for (const char* linked : {"second.log", "secondw.log"}) {
        SCOPED_TRACE(linked);
        const testutil::SecondNamedFile other;
        // Met with no file open, as after an open on a missing directory:
        // a file still open would be kept, the name existing.
        testing::internal::CaptureStderr();
        log.Open((dir_ / "missing" / "day").string());
        testing::internal::GetCapturedStderr();
        other.LinkAt(dir_ / linked);
        testing::internal::CaptureStderr();
        log.Open(Base("second"));
        const std::string err = testing::internal::GetCapturedStderr();
        log.Write("f", 1, "must not reach the linked file");
        log.Write("f", 2, std::wstring(L"must not reach the linked file"));
        EXPECT_NE(err.find((dir_ / linked).string()), std::string::npos) << err;
        EXPECT_NE(err.find(std::strerror(EMLINK)), std::string::npos) << err;
        EXPECT_EQ(other.State(), other.Initial());
        fs::remove(dir_ / "second.log");
        fs::remove(dir_ / "secondw.log");
    }
    log.Open(Base("after"));
    log.Write("f", 1, "written again");
    EXPECT_NE(testutil::ReadFile(dir_ / "after.log").find("written again"), std::string::npos);
}

// Another user can put files of its own at the day's two names in the log
// directory every user may write. The logger writes its lines into them and
// reports nothing, but adds no rights to them: they keep the modes their
// owner gave them.
TEST_F(LoggerTest, AnotherUsersFilesAtTheDaysNamesAreWrittenAndKeepTheirModes) {
    if (::geteuid() != 0) GTEST_SKIP() << "gives files to another user";
    const struct {
        const char* name;
        mode_t mode;
    } files[] = {{"others.log", 0640}, {"othersw.log", 0660}};
    for (const auto& f : files) {
        const fs::path path = dir_ / f.name;
        std::ofstream(path.string()).close();
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(path.c_str(), f.mode), 0);
    }
    auto& log = zelko::Logger::GetInstance();
    // Met with no file open: one still open would be kept, the names existing.
    testing::internal::CaptureStderr();
    log.Open((dir_ / "missing" / "day").string());
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    log.Open(Base("others"));
    log.Write("f", 1, "into the other's file");
    log.Write("f", 2, std::wstring(L"into the other's wide file"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(testutil::ReadFile(dir_ / "others.log").find("into the other's file"),
              std::string::npos);
    EXPECT_FALSE(testutil::ReadFile(dir_ / "othersw.log").empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(testutil::ModeOf(dir_ / f.name), f.mode);
    }
}

// The rotation asks for the next day's name; a second name there is a name
// that exists, so the logger keeps its file, and the rights it would add
// are refused on the linked file.
TEST_F(LoggerTest, AFileWithASecondNameAtTheNextDaysNameKeepsItsRights) {
    auto& log = zelko::Logger::GetInstance();
    log.Open(Base("today"));
    const testutil::SecondNamedFile other;
    other.LinkAt(dir_ / "tomorrow.log");
    testing::internal::CaptureStderr();
    log.Open(Base("tomorrow"));
    const std::string err = testing::internal::GetCapturedStderr();
    log.Write("f", 1, "still today");
    EXPECT_NE(err.find((dir_ / "tomorrow.log").string()), std::string::npos) << err;
    EXPECT_NE(err.find(std::strerror(EMLINK)), std::string::npos) << err;
    EXPECT_EQ(other.State(), other.Initial());
    EXPECT_NE(testutil::ReadFile(dir_ / "today.log").find("still today"), std::string::npos);
}

// The logger keeps the process id: a forked child's lines carry its own.
TEST_F(LoggerTest, AForkedChildWritesItsOwnProcessId) {
    auto& log = zelko::Logger::GetInstance();
    log.Open(Base("fork"));
    log.Write("parent", 1, "before");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        log.Write("child", 2, "in the child");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    log.Write("parent", 3, "after");
    std::istringstream in(testutil::ReadFile(dir_ / "fork.log"));
    std::vector<std::string> pids;
    for (std::string l; std::getline(in, l);) pids.push_back(l.substr(0, l.find('\t')));
    ASSERT_EQ(pids.size(), 3u);
    EXPECT_EQ(pids[0], std::to_string(getpid()));
    EXPECT_EQ(pids[1], std::to_string(child));
    EXPECT_EQ(pids[2], std::to_string(getpid()));
}

TEST(LoggerConcurrencyTest, LinesOfManyThreadsNeverInterleave) {
    const fs::path dir = testutil::MakeScratchDirectory("verrin-logmt");
    auto& log = zelko::Logger::GetInstance();
    log.Open((dir / "mt").string());
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &log] {
            for (int i = 0; i < kLines; ++i)
                log.Write("w", t, MakeString("thread ", t, " line ", i));
        });
    }
    for (auto& th : threads) th.join();
    std::istringstream in(testutil::ReadFile(dir / "mt.log"));
    const std::regex line("[0-9]+\t[-0-9]+ [:0-9]+\tw:([0-9])\tthread ([0-9]) line [0-9]+");
    int count = 0;
    for (std::string l; std::getline(in, l); ++count) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        EXPECT_EQ(m[1], m[2]);
    }
    EXPECT_EQ(count, kThreads * kLines);
    fs::remove_all(dir);
}

TEST(MakeStringTest, StreamsEachKindOfArgument) {
    const char* null = nullptr;
    EXPECT_EQ(MakeString("literal", null, 5), "literal");
    EXPECT_EQ(MakeString("at ", fs::path("/a/b&c")), "at \"/a/b&&c\"");
    EXPECT_EQ(MakeString(-5, 7L), "-57");
    EXPECT_EQ(MakeString("r=", PIOErr::OK, ", ", PIOErr::Timeout), "r=PIOErr::OK, PIOErr::Timeout");
    EXPECT_EQ(MakeString(zelko::String(std::wstring{L'a', wchar_t(0xD800)}), std::string("!")),
              "a?!");
}

TEST(HexDumpTest, SixteenBytesARowWithTheirCharacters) {
    std::vector<std::uint8_t> bytes;
    for (int b = 0x41; b <= 0x52; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
    std::ostringstream os;
    os << bytes;
    EXPECT_EQ(os.str(),
              "\n0000 :  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 : ABCDEFGHIJKLMNOP"
              "\n0010 :  51 52 : QR");
    std::ostringstream empty;
    empty << std::vector<std::uint8_t>{};
    EXPECT_EQ(empty.str(), "");
    std::ostringstream unprintable;
    unprintable << std::vector<std::uint8_t>{0x00, 0x7F};
    EXPECT_EQ(unprintable.str(), "\n0000 :  00 7f :   ");
}

}  // namespace

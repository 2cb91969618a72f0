#include "agent/VerrinLogFileUpdater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <fstream>

#include "support/DateTime.h"
#include "support/Logger.h"
#include "support/WorkingPath.h"
#include "tests/common/Fifo.h"

namespace fs = boost::filesystem;

namespace {

fs::path LogRoot() { return fs::path(GetWorkingPath()) / "log"; }

std::string Today() { return DateTime::Now().ToDateString('-'); }

// The updater names the log by the day it opened it: of the days before and
// after it started, the one whose log is in dir (a test running across
// midnight may find either).
std::string LogDay(const fs::path& dir, const std::string& before) {
    return fs::exists(dir / (before + ".log")) ? before : Today();
}

std::size_t CountLogs(const fs::path& dir) {
    std::size_t n = 0;
    for (fs::directory_iterator it(dir), end; it != end; ++it) {
        if (fs::is_regular_file(it->status()) && it->path().extension() == ".log") ++n;
    }
    return n;
}

TEST(VerrinLogFileUpdaterTest, OpensTodaysFilesInThePrintersDirectory) {
    const mode_t old = umask(077);
    const std::string before = Today();
    {
        Verrin::VerrinLogFileUpdater updater(zelko::String(L"Printer A"));
        ZLOG("after start");
    }
    umask(old);
    const fs::path dir = LogRoot() / "Printer A";
    const std::string day = LogDay(dir, before);
    ASSERT_TRUE(fs::exists(dir / (day + ".log")));
    ASSERT_TRUE(fs::exists(dir / (day + "w.log")));
    for (const fs::path& d : {LogRoot(), dir}) {
        struct stat st {};
        ASSERT_EQ(stat(d.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0777u) << d;
    }
    std::ifstream in((dir / (day + ".log")).string());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("after start"), std::string::npos);
}

TEST(VerrinLogFileUpdaterTest, KeepsTheFortyNewestLogFiles) {
    const fs::path dir = LogRoot() / "Printer B";
    fs::create_directories(dir);
    for (int day = 1; day <= 45; ++day) {
        char name[32];
        std::snprintf(name, sizeof name, "2000-01-%02d.log", day);
        std::ofstream((dir / name).string()) << "old";
    }
    std::ofstream((dir / "zzz.log").string()) << "sorts after the dates";
    fs::create_directory(dir / "sub.log");
    std::ofstream((dir / "notes.txt").string()) << "not a log";

    const std::string before = Today();
    Verrin::VerrinLogFileUpdater updater(zelko::String(L"Printer B"));

    EXPECT_EQ(CountLogs(dir), 40u);
    EXPECT_TRUE(fs::exists(dir / (LogDay(dir, before) + ".log")));
    EXPECT_TRUE(fs::exists(dir / "zzz.log"));
    EXPECT_TRUE(fs::exists(dir / "sub.log"));
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    // 45 + 2 of today + zzz = 48 files: the 8 smallest names go.
    for (int day = 1; day <= 8; ++day) {
        char name[32];
        std::snprintf(name, sizeof name, "2000-01-%02d.log", day);
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    EXPECT_TRUE(fs::exists(dir / "2000-01-09.log"));
}

// The log directories are writable by all: a FIFO planted at the day's
// name must not keep the agent from starting, nor take its lines hostage.
TEST(VerrinLogFileUpdaterTest, FifoAtTheDaysNameNeitherStopsTheStartNorTakesTheLines) {
    const fs::path dir = LogRoot() / "Printer F";
    fs::create_directories(dir);
    const std::string day = Today();
    const fs::path fifo = dir / (day + ".log");
    testutil::PlantFifo(fifo);
    // The agent starts with no log file open, as after an open on a missing
    // directory. An earlier test's file still open would be kept, the FIFO's
    // name existing, and the FIFO never opened.
    testing::internal::CaptureStderr();
    zelko::Logger::GetInstance().Open((dir / "missing" / "day").string());
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(testutil::EndsWithoutWaitingOn(fifo, [] {
        Verrin::VerrinLogFileUpdater updater(zelko::String(L"Printer F"));
        const std::string line(1024, 'x');
        for (int i = 0; i < 1000; ++i) ZLOG(line);
    }));
    const std::string err = testing::internal::GetCapturedStderr();
    if (Today() == day) {
        EXPECT_NE(err.find(fifo.string()), std::string::npos) << err;
    }
    EXPECT_TRUE(testutil::IsFifo(fifo));
}

TEST(VerrinLogFileUpdaterTest, EmptyOrUnsafeNamesLogDirectlyInTheLogDirectory) {
    for (const wchar_t* name : {L"", L"..", L"a/b"}) {
        const std::string before = Today();
        testing::internal::CaptureStderr();
        { Verrin::VerrinLogFileUpdater updater{zelko::String(name)}; }
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fs::exists(LogRoot() / (LogDay(LogRoot(), before) + ".log"))) << Narrow(name, "?");
    }
    EXPECT_FALSE(fs::exists(LogRoot() / "a"));
}

}  // namespace

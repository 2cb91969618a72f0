#include "agent/VerrinLogFileUpdater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <cstring>
#include <fstream>

#include "support/DateTime.h"
#include "support/Logger.h"
#include "support/WorkingPath.h"
#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/common/Scratch.h"
#include "tests/common/SecondName.h"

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

// Another user's directory holding the names the updater uses: today's
// files (private and group-readable) and 47 old day logs.
class VictimLogs {
public:
    VictimLogs() : dir_(testutil::MakeScratchDirectory("verrin-victim-logs")) {
        fs::permissions(dir_, fs::owner_all);
        Write(Today() + ".log", "mine\n", fs::owner_read | fs::owner_write);
        Write(Today() + "w.log", "", fs::owner_read | fs::owner_write | fs::group_read);
        for (int day = 1; day <= 47; ++day) {
            char name[32];
            std::snprintf(name, sizeof name, "2001-%02d-%02d.log", 1 + (day - 1) / 28,
                          (day - 1) % 28 + 1);
            Write(name, name, fs::owner_read | fs::owner_write);
        }
        before_ = testutil::TreeOf(dir_);
    }
    ~VictimLogs() { fs::remove_all(dir_); }
    const fs::path& Dir() const { return dir_; }
    void ExpectUnchanged() const { EXPECT_EQ(testutil::TreeOf(dir_), before_); }

private:
    void Write(const std::string& name, const std::string& text, fs::perms mode) {
        std::ofstream((dir_ / name).string()) << text;
        fs::permissions(dir_ / name, mode);
    }

    fs::path dir_;
    std::map<std::string, std::string> before_;
};

// "log" and "log/<printer>" are writable by every user, who can rename
// either away and put a link in its place before the agent starts: the
// agent then neither widens, writes nor removes anything of the link's
// target, and says so on standard error.
TEST(VerrinLogFileUpdaterTest, ALinkInPlaceOfThePrintersLogDirectoryIsNotFollowed) {
    const VictimLogs victim;
    fs::create_directories(LogRoot());
    fs::create_directory_symlink(victim.Dir(), LogRoot() / "Printer L");
    testing::internal::CaptureStderr();
    {
        Verrin::VerrinLogFileUpdater updater(zelko::String(L"Printer L"));
        ZLOG("must not reach the link's target");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find((LogRoot() / "Printer L").string()), std::string::npos) << err;
    victim.ExpectUnchanged();
    EXPECT_TRUE(fs::is_symlink(LogRoot() / "Printer L"));
    fs::remove(LogRoot() / "Printer L");
}

TEST(VerrinLogFileUpdaterTest, ALinkInPlaceOfTheLogDirectoryIsNotFollowed) {
    const VictimLogs victim;
    fs::create_directories(LogRoot());
    const fs::path aside = LogRoot().string() + "-aside";
    fs::rename(LogRoot(), aside);
    // The victim holds a directory of the printer's name with its own logs.
    const VictimLogs inner;
    fs::create_directory_symlink(inner.Dir(), victim.Dir() / "Printer M");
    const std::map<std::string, std::string> before = testutil::TreeOf(victim.Dir());
    fs::create_directory_symlink(victim.Dir(), LogRoot());
    testing::internal::CaptureStderr();
    {
        Verrin::VerrinLogFileUpdater updater(zelko::String(L"Printer M"));
        ZLOG("must not reach the link's target");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    fs::remove(LogRoot());
    fs::rename(aside, LogRoot());
    EXPECT_NE(err.find(LogRoot().string()), std::string::npos) << err;
    EXPECT_EQ(testutil::TreeOf(victim.Dir()), before);
    inner.ExpectUnchanged();
}

// The clean-up lists the directory and then removes what is too many: a
// swap between the two leaves the removal in the directory it listed.
TEST(VerrinLogFileUpdaterTest, OldLogsAreRemovedFromTheDirectoryThatWasListed) {
    const fs::path dir = LogRoot() / "Printer S";
    fs::create_directories(dir);
    for (int day = 1; day <= 45; ++day) {
        char name[32];
        std::snprintf(name, sizeof name, "2000-03-%02d.log", day);
        std::ofstream((dir / name).string()) << "old";
    }
    const zelko::Directory handle = OpenBelowWorkingPath(dir.string());
    ASSERT_TRUE(handle.IsOpen());
    const fs::path away = LogRoot() / "Printer S away";
    fs::rename(dir, away);
    const VictimLogs victim;
    fs::create_directory_symlink(victim.Dir(), dir);

    // The updater's own clean-up, on the handle opened before the swap.
    Verrin::VerrinLogFileUpdater updater(zelko::String(L"Printer S cleaner"));
    updater.RemoveOldLogs(handle);

    victim.ExpectUnchanged();
    EXPECT_EQ(CountLogs(away), 40u);
    EXPECT_FALSE(fs::exists(away / "2000-03-05.log"));
    EXPECT_TRUE(fs::exists(away / "2000-03-06.log"));
    fs::remove(dir);
}

// Another's file given a second name at the day's log or wide log name in
// the printer's directory (writable by all) neither stops the start nor
// takes a line or rights; its file's failure goes to standard error.
TEST(VerrinLogFileUpdaterTest, AFileWithASecondNameAtADaysNameIsNeitherWrittenNorWidened) {
    const struct {
        const wchar_t* printer;
        const char* suffix;
    } cases[] = {{L"Printer N", ".log"}, {L"Printer W", "w.log"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        const fs::path dir = LogRoot() / Narrow(c.printer, "?");
        fs::create_directories(dir);
        const std::string day = Today();
        const fs::path linked = dir / (day + c.suffix);
        const testutil::SecondNamedFile other;
        other.LinkAt(linked);
        // Met with no log file open, as at the agent's start.
        testing::internal::CaptureStderr();
        zelko::Logger::GetInstance().Open((dir / "missing" / "day").string());
        testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        {
            Verrin::VerrinLogFileUpdater updater{zelko::String(c.printer)};
            ZLOG("must not reach the linked file");
        }
        const std::string err = testing::internal::GetCapturedStderr();
        if (Today() == day) {
            EXPECT_NE(err.find(linked.string()), std::string::npos) << err;
            EXPECT_NE(err.find(std::strerror(EMLINK)), std::string::npos) << err;
        }
        EXPECT_EQ(other.State(), other.Initial());
    }
}

}  // namespace

#include "support/WorkingPath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <boost/filesystem.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Logger.h"
#include "tests/common/Files.h"
#include "tests/common/FreshProcess.h"
#include "tests/common/Scratch.h"
#include "tests/support/ScratchLog.h"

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

// A directory made by the test and found again by its death-test child,
// which runs the test body anew in a freshly executed process: the child
// sees it in the environment and leaves what it writes there for the parent
// to read, and the parent removes it.
class DirectorySharedWithChild {
public:
    DirectorySharedWithChild() {
        if (const char* inherited = std::getenv(kVariable)) {
            path_ = inherited;
            inChild_ = true;
        } else {
            path_ = testutil::MakeScratchDirectory("verrin-exit");
            ::setenv(kVariable, path_.c_str(), 1);
        }
    }
    ~DirectorySharedWithChild() {
        if (inChild_) return;
        ::unsetenv(kVariable);
        boost::system::error_code ec;
        fs::remove_all(path_, ec);
    }
    DirectorySharedWithChild(const DirectorySharedWithChild&) = delete;
    DirectorySharedWithChild& operator=(const DirectorySharedWithChild&) = delete;

    const std::string& Path() const { return path_; }
    bool InChild() const { return inChild_; }

private:
    static constexpr const char* kVariable = "VERRIN_WORKING_PATH_TEST_DIR";
    std::string path_;
    bool inChild_ = false;
};

// The parent's end of a pipe that its death-test child inherits as standard
// input. The parent keeps it open as the management program does, so a read
// of std::cin in the child waits for a line that never comes. Does nothing in
// the child.
class StandardInputHeldOpen {
public:
    explicit StandardInputHeldOpen(bool inChild) {
        if (inChild) return;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
        saved_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (::dup2(ends[0], STDIN_FILENO) < 0) std::abort();
        ::close(ends[0]);
        writeEnd_ = ends[1];
    }
    ~StandardInputHeldOpen() {
        if (writeEnd_ < 0) return;
        if (saved_ >= 0) {
            ::dup2(saved_, STDIN_FILENO);
            ::close(saved_);
        } else {
            ::close(STDIN_FILENO);
        }
        ::close(writeEnd_);
    }
    StandardInputHeldOpen(const StandardInputHeldOpen&) = delete;
    StandardInputHeldOpen& operator=(const StandardInputHeldOpen&) = delete;

private:
    int saved_ = -1;
    int writeEnd_ = -1;
};

// Long enough for a loaded machine; a child still alive then has hung in its
// end, and the alarm's signal fails the exit-status check.
constexpr unsigned kHangGuardSeconds = 30;

// Whether the thread waits in a read of standard input, as the kernel shows
// its current system call: the number, then the arguments.
bool IsReadingStandardInput(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    std::string firstArgument;
    return static_cast<bool>(in >> number >> firstArgument) && number == SYS_read &&
           firstArgument == "0x0";
}

// stdio holds standard input's lock for the whole read, so the fault is met
// only once the main thread waits inside it; a wait never seen shows in the
// child's standard error.
void AwaitMainThreadReadingStandardInput(pid_t mainThread) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IsReadingStandardInput(mainThread)) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fputs("the main thread never waited for standard input\n", stderr);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// As the agent runs: the main thread waits in std::getline(std::cin) for the
// management program's next line while a worker meets the fault. The worker
// is started before the read: stdio takes no lock while a process has one
// thread.
void MeetOnAWorkerWhileMainThreadReadsStandardInput(std::vector<std::thread>& threads,
                                                    const std::function<void()>& meet) {
    ::alarm(kHangGuardSeconds);
    const auto mainThread = static_cast<pid_t>(::syscall(SYS_gettid));
    threads.emplace_back([mainThread, meet] {
        AwaitMainThreadReadingStandardInput(mainThread);
        meet();
    });
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    for (std::thread& t : threads) t.join();
}

// The process ends without running an exit handler, so the child's own
// scratch working directory must go before; a handler that says it ran
// shows the static objects being torn down.
void PrepareChildToEndAbruptly() {
    fs::remove_all(testutil::UseScratchWorkingDirectory());
    std::atexit([] { std::fputs("exit handlers ran\n", stderr); });
}

// Threads that write log lines, as the agent's threads do, and then wait on
// a static condition that never comes, until the process ends under them.
// The lines are bounded only to keep the file small.
void StartThreadsThatKeepLogging(std::vector<std::thread>& threads) {
    constexpr int kThreads = 3;
    constexpr int kLines = 5000;
    static std::mutex parkMutex;
    static std::condition_variable parked;
    std::atomic<int> started{0};
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&started] {
            ZLOG("still running");
            started.fetch_add(1);
            for (int line = 1; line < kLines; ++line) ZLOG("still running");
            std::unique_lock<std::mutex> lock(parkMutex);
            parked.wait(lock, [] { return false; });
        });
    }
    while (started.load() < kThreads) std::this_thread::yield();
}

void MeetMissingWorkingDirectoryOnAWorkerThread(const std::string& logDir,
                                                const std::string& missing) {
    PrepareChildToEndAbruptly();
    zelko::Logger::GetInstance().Open(logDir + "/day");
    testing_only::SetWorkingPathForTesting(missing);
    std::vector<std::thread> threads;
    StartThreadsThatKeepLogging(threads);
    MeetOnAWorkerWhileMainThreadReadsStandardInput(threads, [] { GetWorkingPath(); });
}

TEST_F(WorkingPathTest, MissingWorkingDirectoryOnAWorkerThreadEndsAtOnceWithBothMessages) {
    const DirectorySharedWithChild shared;
    const StandardInputHeldOpen input(shared.InChild());
    const std::string missing = shared.Path() + "/missing/";
    EXPECT_EXIT(MeetMissingWorkingDirectoryOnAWorkerThread(shared.Path(), missing),
                ::testing::ExitedWithCode(255), ::testing::Eq(missing + " does not exists.\n"));
    const testutil::ScratchLog log{fs::path(shared.Path())};
    EXPECT_EQ(log.MessagesOf("GetWorkingPath"),
              std::vector<std::string>{"error: " + missing + " does not exists."});
}

// With a plain file as the working directory nothing can be made below it.
TEST_F(WorkingPathTest, TempThatCannotBeMadeOnAWorkerThreadEndsAtOnceWithTheLogLine) {
    const DirectorySharedWithChild shared;
    const StandardInputHeldOpen input(shared.InChild());
    const std::string plain = shared.Path() + "/plain";
    EXPECT_EXIT(
        {
            PrepareChildToEndAbruptly();
            zelko::Logger::GetInstance().Open(shared.Path() + "/day");
            std::ofstream(plain) << "x";
            testing_only::SetWorkingPathForTesting(plain);
            std::vector<std::thread> threads;
            MeetOnAWorkerWhileMainThreadReadsStandardInput(threads, [] { GetWorkingTempPath(); });
        },
        ::testing::ExitedWithCode(255), ::testing::Eq(""));
    const testutil::ScratchLog log{fs::path(shared.Path())};
    EXPECT_EQ(log.MessagesOf("operator()"),
              std::vector<std::string>{"error: " + plain + "/temp does not exists."});
}

TEST_F(WorkingPathTest, AnyEntryCountsAsTheWorkingDirectory) {
    testutil::ExpectInFreshProcess([] {
        const std::string plain = testutil::UseScratchWorkingDirectory() + "plain";
        std::ofstream(plain) << "x";
        testing_only::SetWorkingPathForTesting(plain);
        EXPECT_EQ(GetWorkingPath(), plain);
    });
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

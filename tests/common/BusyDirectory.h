#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/Directory.h"
#include "tests/common/NestedDirectories.h"

namespace testutil {

// Processes of another user (nobody) that each keep making one call, until
// the holder goes. REQUIRES: root.
class OtherUsersCalls {
public:
    OtherUsersCalls() = default;
    ~OtherUsersCalls() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    OtherUsersCalls(const OtherUsersCalls&) = delete;
    OtherUsersCalls& operator=(const OtherUsersCalls&) = delete;

    // Starts a process calling `call` for ever; returns once it made its
    // first call, or false when it could not be started.
    bool Start(const std::function<void()>& call) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return false;
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Lowered in priority, so that the calls timed beside them are
            // seldom stopped for their turn, which would hide what the calls
            // themselves cost; a lock they hold is held all the same.
            if (::getppid() != parent || ::setpriority(PRIO_PROCESS, 0, 19) != 0 ||
                ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(1);
            }
            call();
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
            for (;;) call();
        }
        ::close(ready[1]);
        char byte = 0;
        const bool started = pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (pid > 0) pids_.push_back(pid);
        return started;
    }

private:
    static constexpr uid_t kNobody = 65534;
    std::vector<pid_t> pids_;
};

// Leaves one name in `dir`, grown and emptied: of a few names tried alone,
// the one an rmdir of `dir` reads furthest to find (ext4 puts a name where
// its hash says, anywhere among the emptied blocks, and an rmdir reads them
// in order up to the first name).
inline void KeepOneNameLate(const boost::filesystem::path& dir) {
    constexpr int kTries = 16;
    const auto nameOf = [&](int i) { return (dir / ("kept-" + std::to_string(i))).string(); };
    const auto timeRemoval = [&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(::rmdir(dir.c_str()), 0);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    int latest = 0;
    double slowest = -1;
    for (int i = 0; i < kTries; ++i) {
        std::ofstream(nameOf(i)).close();
        timeRemoval();
        const double took = timeRemoval();
        if (took > slowest) {
            slowest = took;
            latest = i;
        }
        ASSERT_EQ(::unlink(nameOf(i).c_str()), 0);
    }
    std::ofstream(nameOf(latest)).close();
}

// A 0777 directory whose lock other users keep taken: two remove, again and
// again, a subdirectory of theirs made large and emptied but for one name
// (the file system reads it up to that name, the directory locked
// meanwhile), and two rename names of their own back and forth. Every call
// that takes the directory's lock waits on them; a lookup of a name already
// there takes none.
// REQUIRES: root; `path` missing, on ext4 (tmpfs reads no blocks).
class BusyDirectory {
public:
    explicit BusyDirectory(const boost::filesystem::path& path) {
        const boost::filesystem::path held = path / "held";
        for (const boost::filesystem::path& dir : {path, held}) {
            boost::filesystem::create_directory(dir);
            boost::filesystem::permissions(dir, boost::filesystem::all_all);
        }
        GrowAndEmpty(held, 300000, 64);
        KeepOneNameLate(held);
        struct stat grown {};
        if (::stat(held.c_str(), &grown) != 0 || grown.st_size <= off_t{16} << 20) {
            error_ = "the subdirectory keeps no room";
            return;
        }
        at_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (at_ < 0) {
            error_ = "open " + path.string();
            return;
        }
        const int at = at_;
        for (int i = 0; i < 2; ++i) {
            if (!others_.Start([at] { ::unlinkat(at, "held", AT_REMOVEDIR); })) {
                error_ = "an rmdir loop";
                return;
            }
        }
        for (int i = 0; i < 2; ++i) {
            const std::string from = "nobody-" + std::to_string(i);
            const std::string to = from + "-moved";
            if (!others_.Start([at, from, to] {
                    if (::renameat(at, from.c_str(), at, to.c_str()) == 0) {
                        ::renameat(at, to.c_str(), at, from.c_str());
                    } else {
                        ::close(::openat(at, from.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
                    }
                })) {
                error_ = "a rename loop";
                return;
            }
        }
        ok_ = true;
    }
    ~BusyDirectory() {
        if (at_ >= 0) ::close(at_);
    }
    BusyDirectory(const BusyDirectory&) = delete;
    BusyDirectory& operator=(const BusyDirectory&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }

private:
    int at_ = -1;
    OtherUsersCalls others_;
    bool ok_ = false;
    std::string error_;
};

// The summed time of calls in a quiet directory and in a busy one, in
// microseconds.
struct TurnTimes {
    double quietMicros = 0;
    double busyMicros = 0;
};

// A quiet 0777 directory ("quiet") and a BusyDirectory ("busy") side by side
// in `root`, each open as the agent opens its shared directories (walked
// from `root`, no link followed). REQUIRES: as BusyDirectory.
class QuietAndBusyDirectories {
public:
    explicit QuietAndBusyDirectories(const boost::filesystem::path& root)
        : quietPath_(MadeForAll(root / "quiet")),
          busyPath_(root / "busy"),
          others_(busyPath_),
          quiet_(zelko::Directory::OpenPath(quietPath_.string(), root.string())),
          busy_(zelko::Directory::OpenPath(busyPath_.string(), root.string())) {}

    bool Ok() const { return others_.Ok() && quiet_.IsOpen() && busy_.IsOpen(); }
    std::string Error() const {
        return others_.Ok() ? "a directory does not open" : others_.Error();
    }
    const boost::filesystem::path& QuietPath() const { return quietPath_; }
    const boost::filesystem::path& BusyPath() const { return busyPath_; }

    // `call` in the quiet directory and in the busy one, `count` times each
    // in turn after `warmUp` untimed turns: what the machine does meanwhile
    // weighs on both alike.
    TurnTimes TimeInTurns(int warmUp, int count,
                          const std::function<void(const zelko::Directory&)>& call) const {
        using Clock = std::chrono::steady_clock;
        const auto timed = [&call](const zelko::Directory& dir) {
            const Clock::time_point start = Clock::now();
            call(dir);
            return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        };
        for (int i = 0; i < warmUp; ++i) {
            call(quiet_);
            call(busy_);
        }
        TurnTimes times;
        for (int i = 0; i < count; ++i) {
            times.quietMicros += timed(quiet_);
            times.busyMicros += timed(busy_);
        }
        return times;
    }

private:
    static boost::filesystem::path MadeForAll(const boost::filesystem::path& dir) {
        boost::filesystem::create_directory(dir);
        boost::filesystem::permissions(dir, boost::filesystem::all_all);
        return dir;
    }

    boost::filesystem::path quietPath_;
    boost::filesystem::path busyPath_;
    BusyDirectory others_;
    zelko::Directory quiet_;
    zelko::Directory busy_;
};

}  // namespace testutil

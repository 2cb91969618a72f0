// A shared directory whose lock other users keep taken, for a bench that
// times a call beside them. Header only, as bench/PrivateMounts.h, whose Die
// and Check report what cannot be set up.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "bench/PrivateMounts.h"

namespace bench {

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
    // first call. Dies when the process cannot be started or cannot become
    // nobody. Should the bench die meanwhile, the processes go with it.
    void Start(const std::function<void()>& call) {
        int ready[2];
        Check(::pipe2(ready, O_CLOEXEC) == 0, "pipe");
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        Check(pid >= 0, "fork");
        if (pid == 0) {
            // Lowered in priority, so that the calls timed beside them are
            // seldom stopped for their turn, which would hide what the calls
            // themselves cost; a lock they hold is held all the same. The
            // death signal is asked for once nobody: a change of user clears
            // it.
            if (::setpriority(PRIO_PROCESS, 0, 19) != 0 || ::setgroups(0, nullptr) != 0 ||
                ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
                ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
                ::_exit(1);
            }
            call();
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
            for (;;) call();
        }
        pids_.push_back(pid);
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!started) Die("a process of nobody's did not start");
    }

private:
    static constexpr uid_t kNobody = 65534;
    std::vector<pid_t> pids_;
};

// Makes `names` names of `length` bytes in the directory `dir` and removes
// them again, as another user can in a directory every user may write: ext4
// keeps the directory as large as it grew (tmpfs gives the room back). The
// names are second names of a few files, so no inode is spent on them.
inline void GrowAndEmpty(int dir, int names, std::size_t length) {
    // Well below the most links ext4 gives one file.
    constexpr int kLinksPerFile = 50000;
    const auto nameOf = [&](int i) {
        std::string name = std::to_string(i) + "-";
        name.resize(length, 'g');
        return name;
    };
    const auto fileOf = [](int i) { return "file-" + std::to_string(i / kLinksPerFile); };
    for (int i = 0; i < names; ++i) {
        if (i % kLinksPerFile == 0) {
            const int made =
                ::openat(dir, fileOf(i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            Check(made >= 0, "make " + fileOf(i));
            ::close(made);
        }
        Check(::linkat(dir, fileOf(i).c_str(), dir, nameOf(i).c_str(), 0) == 0, "link a name");
    }
    for (int i = 0; i < names; ++i) {
        Check(::unlinkat(dir, nameOf(i).c_str(), 0) == 0, "unlink a name");
        if (i % kLinksPerFile == 0) {
            Check(::unlinkat(dir, fileOf(i).c_str(), 0) == 0, "unlink " + fileOf(i));
        }
    }
}

// Leaves one name in `name`, a grown and emptied directory in `parent`: of a
// few names tried alone, the one an rmdir of it reads furthest to find (ext4
// puts a name where its hash says, anywhere among the emptied blocks, and an
// rmdir reads them in order up to the first name).
inline void KeepOneNameLate(int parent, const char* name) {
    constexpr int kTries = 16;
    const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    Check(dir >= 0, std::string("open ") + name);
    const auto keptName = [](int i) { return "kept-" + std::to_string(i); };
    const auto timeRemoval = [&] {
        const auto start = std::chrono::steady_clock::now();
        const bool removed = ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
        if (removed || errno != ENOTEMPTY) Die(std::string("rmdir ") + name + " did not fail");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    int latest = 0;
    double slowest = -1;
    const auto keep = [&](int i) {
        const int fd =
            ::openat(dir, keptName(i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        Check(fd >= 0, "make " + keptName(i));
        ::close(fd);
    };
    for (int i = 0; i < kTries; ++i) {
        keep(i);
        timeRemoval();  // the blocks read into the cache first, as for the loops
        const double took = timeRemoval();
        if (took > slowest) {
            slowest = took;
            latest = i;
        }
        Check(::unlinkat(dir, keptName(i).c_str(), 0) == 0, "unlink " + keptName(i));
    }
    keep(latest);
    ::close(dir);
}

// A 0777 directory whose lock other users keep taken: two remove, again and
// again, a subdirectory of theirs made large and emptied but for one name
// (the file system reads it up to that name, the directory locked
// meanwhile), and two rename names of their own back and forth. Every call
// that takes the directory's lock waits on them; a lookup of a name already
// there takes none. The processes go with the object; what they made stays.
// REQUIRES: root; `path` missing, on ext4 (tmpfs reads no blocks). Dies when
// the directory cannot be made so.
class BusyDirectory {
public:
    explicit BusyDirectory(const std::string& path) : path_(path) {
        const std::string held = path + "/held";
        for (const std::string& dir : {path, held}) {
            Check(::mkdir(dir.c_str(), 0777) == 0 && ::chmod(dir.c_str(), 0777) == 0,
                  "mkdir " + dir);
        }
        at_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        Check(at_ >= 0, "open " + path);
        const int grown = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        Check(grown >= 0, "open " + held);
        GrowAndEmpty(grown, kNames, kNameLength);
        struct stat st {};
        Check(::fstat(grown, &st) == 0, "fstat " + held);
        ::close(grown);
        grownSize_ = st.st_size;
        if (grownSize_ <= kLeastGrownSize) Die(held + " keeps no room (not ext4?)");
        KeepOneNameLate(at_, "held");
        const int at = at_;
        for (int i = 0; i < 2; ++i) {
            others_.Start([at] { ::unlinkat(at, "held", AT_REMOVEDIR); });
        }
        for (int i = 0; i < 2; ++i) {
            const std::string from = "nobody-" + std::to_string(i);
            const std::string to = from + "-moved";
            others_.Start([at, from, to] {
                if (::renameat(at, from.c_str(), at, to.c_str()) == 0) {
                    ::renameat(at, to.c_str(), at, from.c_str());
                } else {
                    ::close(::openat(at, from.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
                }
            });
        }
    }
    ~BusyDirectory() { ::close(at_); }
    BusyDirectory(const BusyDirectory&) = delete;
    BusyDirectory& operator=(const BusyDirectory&) = delete;

    const std::string& Path() const { return path_; }
    // The size in bytes the subdirectory grew to and keeps.
    off_t GrownSize() const { return grownSize_; }
    static constexpr int kNames = 300000;

private:
    static constexpr std::size_t kNameLength = 64;
    // Far below what kNames names leave on ext4, far above what a file
    // system that gives the room back keeps.
    static constexpr off_t kLeastGrownSize = off_t{16} << 20;

    std::string path_;
    int at_ = -1;
    off_t grownSize_ = 0;
    OtherUsersCalls others_;
};

}  // namespace bench

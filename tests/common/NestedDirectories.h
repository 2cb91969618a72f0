#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cstdlib>
#include <string>
#include <vector>

namespace testutil {

// Makes `depth` directories named `name` in `dir`, each in the one before,
// one component at a time from descriptors, as another user would: no path
// of the whole is ever formed, so neither PATH_MAX nor the length of the
// names limits the depth.
inline void BuildNestedDirectories(const boost::filesystem::path& dir, const std::string& name,
                                   int depth) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << dir;
    for (int level = 0; level < depth; ++level) {
        const bool made = ::mkdirat(fd, name.c_str(), 0777) == 0;
        const int next = made ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        ASSERT_GE(next, 0) << "level " << level;
        fd = next;
    }
    ::close(fd);
}

// The descriptors the process holds, in increasing order.
inline std::vector<int> OpenDescriptors() {
    std::vector<int> open;
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) return open;
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != ::dirfd(fds)) open.push_back(fd);
    }
    ::closedir(fds);
    std::sort(open.begin(), open.end());
    return open;
}

// Lowers the descriptor limit so that only `free` more descriptors can be
// opened while it lives (the limit bounds descriptor numbers: those above
// it that are open stay usable), and restores the limit when it goes.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(int free) {
        ok_ = ::getrlimit(RLIMIT_NOFILE, &saved_) == 0;
        const std::vector<int> open = OpenDescriptors();
        // The lowest limit below which exactly `free` numbers are unused.
        int limit = 0;
        std::size_t below = 0;
        for (int unused = 0; unused < free; ++limit) {
            if (below < open.size() && open[below] == limit) {
                ++below;
            } else {
                ++unused;
            }
        }
        rlimit low = saved_;
        low.rlim_cur = static_cast<rlim_t>(limit);
        ok_ = ok_ && ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~ScopedDescriptorLimit() {
        if (ok_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    ScopedDescriptorLimit(const ScopedDescriptorLimit&) = delete;
    ScopedDescriptorLimit& operator=(const ScopedDescriptorLimit&) = delete;
    bool Ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

// Makes `names` names of `length` bytes in `dir` and removes them again, as
// another user can in a directory every user may write: ext4 keeps the
// directory as large as it grew (tmpfs gives the room back). The names are
// second names of a few files, so no inode is spent on them.
inline void GrowAndEmpty(const boost::filesystem::path& dir, int names, std::size_t length) {
    // Well below the most links ext4 gives one file.
    constexpr int kLinksPerFile = 50000;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << dir;
    const auto nameOf = [&](int i) {
        std::string name = std::to_string(i) + "-";
        name.resize(length, 'g');
        return name;
    };
    for (int i = 0; i < names; ++i) {
        const std::string file = "file-" + std::to_string(i / kLinksPerFile);
        if (i % kLinksPerFile == 0) {
            const int made =
                ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(made, 0) << file;
            ::close(made);
        }
        ASSERT_EQ(::linkat(fd, file.c_str(), fd, nameOf(i).c_str(), 0), 0) << i;
    }
    for (int i = 0; i < names; ++i) {
        ASSERT_EQ(::unlinkat(fd, nameOf(i).c_str(), 0), 0) << i;
        if (i % kLinksPerFile == 0) {
            ::unlinkat(fd, ("file-" + std::to_string(i / kLinksPerFile)).c_str(), 0);
        }
    }
    ::close(fd);
}

// The CPU time the calling thread has spent, in the kernel and out of it.
inline double ThreadCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Removes what a failed test left, however deep: the path library's removal
// gives up on paths longer than PATH_MAX.
inline void RemoveAnyTree(const boost::filesystem::path& path) {
    const std::string command = "rm -rf -- '" + path.string() + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
}

}  // namespace testutil

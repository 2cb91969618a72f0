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

// Removes what a failed test left, however deep: the path library's removal
// gives up on paths longer than PATH_MAX.
inline void RemoveAnyTree(const boost::filesystem::path& path) {
    const std::string command = "rm -rf -- '" + path.string() + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
}

}  // namespace testutil

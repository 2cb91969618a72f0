#include "support/ProcessFileLock.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

namespace zelko {
namespace {

// Between attempts the wait grows to this, so a lock given up is seen soon
// without spinning through the whole limit.
constexpr std::chrono::milliseconds kLongestPause{20};

}  // namespace

ProcessFileLock::ProcessFileLock(const Directory& directory, const std::string& name,
                                 const std::string& path)
    : fd_(directory.OpenFile(name, O_RDWR)) {
    if (!fd_.IsOpen()) throw std::system_error(errno, std::generic_category(), "open " + path);
}

bool ProcessFileLock::TryLock() {
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0;
    while (::fcntl(fd_.Get(), F_SETLK, &request) == -1) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return false;  // held by another process
        throw std::system_error(errno, std::generic_category(), "fcntl");
    }
    return true;
}

bool ProcessFileLock::TimedLock(std::chrono::system_clock::time_point deadline) {
    if (TryLock()) return true;
    std::chrono::milliseconds pause{1};
    while (std::chrono::system_clock::now() < deadline) {
        std::this_thread::sleep_for(pause);
        if (TryLock()) return true;
        pause = std::min(pause * 2, kLongestPause);
    }
    return false;
}

}  // namespace zelko

#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace testutil {

// Only a guard: a sound operation returns at once, and this bound merely
// keeps a test of one that would wait from hanging the whole run.
constexpr std::chrono::seconds kFifoGuard{10};

// Plants a FIFO at path whose other end nobody opens: a blocking open of it
// waits for ever, and so do writes once its pipe is full.
inline void PlantFifo(const boost::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0666) != 0) std::abort();
}

inline bool IsFifo(const boost::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Runs op on a thread of its own; true when it ended within kFifoGuard
// without anybody opening the FIFO's other end. Otherwise the other end is
// opened and drained until op ends, and the result is false: the test fails
// instead of hanging.
inline bool EndsWithoutWaitingOn(const boost::filesystem::path& fifo,
                                 const std::function<void()>& op) {
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread runner([&] {
        try {
            op();
        } catch (...) {
        }
        done.set_value();
    });
    const bool inTime = ended.wait_for(kFifoGuard) == std::future_status::ready;
    if (!inTime) {
        const int other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        char sink[4096];
        while (ended.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            if (other >= 0) (void)!::read(other, sink, sizeof sink);
        }
        if (other >= 0) ::close(other);
    }
    runner.join();
    return inTime;
}

}  // namespace testutil

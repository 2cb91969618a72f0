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

// Runs op on a thread of its own; true when it ended within kFifoGuard.
// Otherwise unblock is called every 10 ms until op ends (it must let op go
// on), and the result is false: the test fails instead of hanging.
inline bool EndsWithoutWaiting(const std::function<void()>& op,
                               const std::function<void()>& unblock) {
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
    while (!inTime && ended.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        unblock();
    }
    runner.join();
    return inTime;
}

// The same without anybody opening the FIFO's other end; when op has to be
// let go on, the other end is opened and drained until op ends.
inline bool EndsWithoutWaitingOn(const boost::filesystem::path& fifo,
                                 const std::function<void()>& op) {
    int other = -1;
    const bool inTime = EndsWithoutWaiting(op, [&] {
        if (other < 0) other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        char sink[4096];
        if (other >= 0) (void)!::read(other, sink, sizeof sink);
    });
    if (other >= 0) ::close(other);
    return inTime;
}

}  // namespace testutil

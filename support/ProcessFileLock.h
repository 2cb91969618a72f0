#pragma once

#include <chrono>
#include <string>

#include "support/Directory.h"
#include "support/FileDescriptor.h"

namespace zelko {

// An exclusive POSIX record lock (an fcntl write lock over the whole file)
// on a read-write descriptor of an existing lock file; the same lock that
// Boost.Interprocess's file_lock takes, on a descriptor opened without
// following a link. The lock belongs to the process: it keeps other
// processes out, not other threads or objects of this one, and it ends when
// this object closes its descriptor, or when the process closes any other
// descriptor of the same file. Movable, not copyable.
class ProcessFileLock {
public:
    // Holds no file.
    ProcessFileLock() = default;
    // Opens the existing regular file `name` in `directory` for reading and
    // writing, through the directory's descriptor. Throws std::system_error
    // (naming `path`) when it cannot (missing, a link, a FIFO or another
    // kind of file, a file with a second name, no permission).
    ProcessFileLock(const Directory& directory, const std::string& name, const std::string& path);
    ProcessFileLock(ProcessFileLock&&) noexcept = default;
    ProcessFileLock& operator=(ProcessFileLock&&) noexcept = default;
    ProcessFileLock(const ProcessFileLock&) = delete;
    ProcessFileLock& operator=(const ProcessFileLock&) = delete;
    ~ProcessFileLock() = default;

    // Tries at once, then again after short sleeps until `deadline`.
    // Returns true once the lock is had, false when another process still
    // holds it at the deadline. REQUIRES: IsOpen(). Throws std::system_error
    // for any other failure of the lock call.
    bool TimedLock(std::chrono::system_clock::time_point deadline);
    bool IsOpen() const { return fd_.IsOpen(); }

private:
    bool TryLock();

    FileDescriptor fd_;
};

}  // namespace zelko

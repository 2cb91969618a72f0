#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace zelko {

// Owns one open file descriptor and closes it when it goes. Files in the
// agent's shared directories (temp, library, lock files) are opened through
// OpenNoFollow, so a link planted by another user cannot redirect a read or
// a write, and no descriptor leaks into a child program.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    // open(2) with O_NOFOLLOW | O_CLOEXEC added, repeated while interrupted
    // by a signal. On failure the result is not open and errno says why; a
    // symbolic link as the last component fails with ELOOP.
    static FileDescriptor OpenNoFollow(const std::string& path, int flags, mode_t mode = 0);
    // What every open in a shared directory uses: OpenNoFollow with
    // O_NONBLOCK as well, so a FIFO or device planted at the name can stall
    // neither the open nor a later write, and the descriptor is kept only
    // when fstat shows a regular file with one link: a second name, which
    // any user can give a file it may write (and, without the kernel's
    // link protection, any file), makes it another file than the agent's.
    // A name that already shows a second one is refused without an open,
    // so no close here ends a record lock the process holds on that file.
    // O_NONBLOCK is cleared again unless `flags` holds it; O_TRUNC empties
    // the file only after these checks. On failure the result is not open
    // and errno says why: ELOOP for a link, EINVAL for a FIFO, socket or
    // device (the open itself may fail first, with ENXIO or EISDIR), EMLINK
    // for a regular file with more (or fewer) links than one.
    static FileDescriptor OpenRegular(const std::string& path, int flags, mode_t mode = 0);
    // The same for `name` inside the open directory `directory` (openat).
    static FileDescriptor OpenRegularAt(int directory, const std::string& name, int flags,
                                        mode_t mode = 0);

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // Gives the descriptor up without closing it.
    int Release();
    void Close();

    // Writes every byte, resuming short and interrupted writes.
    // REQUIRES: IsOpen(). Throws std::system_error (naming `file`) on failure.
    void WriteAll(const char* data, std::size_t size, const std::string& file) const;
    // Adds `bits` to the file's permission bits (through the descriptor, so
    // no link is followed). REQUIRES: IsOpen(). Throws std::system_error.
    void AddPermissions(mode_t bits, const std::string& file) const;
    // The same, giving 0 or the errno of the failed fstat or fchmod.
    int AddPermissionBits(mode_t bits) const;

private:
    int fd_ = -1;
};

}  // namespace zelko

#pragma once

#include <sys/stat.h>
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
    // What every open in a shared directory uses. The name is first opened
    // with O_PATH and no link followed, which reads nothing, waits on no
    // FIFO and opens no device, and whose close ends no record lock; only a
    // regular file with one link, neither set-user-ID nor set-group-ID, is
    // then opened for I/O, through that very descriptor (its /proc/self/fd
    // entry), so a name swapped meanwhile changes nothing. A second name
    // makes a file another than the agent's, perhaps one this process holds
    // a record lock on.
    //
    // Where the kernel protects hard links (at each open of an existing
    // file, /proc/sys/fs/protected_hardlinks reads 1), a user may give a
    // second name only to a file it owns or may read and write, and the
    // open looks at the name once more: it must still lead to the file
    // taken, with one link. That look cannot see a second name at the very
    // moment a fresh file is renamed over it (inside the rename the count
    // already reads one while the name still leads to the file), and such a
    // file is accepted, so that the open waits on no lock of the
    // directory. What passes in that window is only ever a file the user
    // may already read and write, and what the agent then does to it is
    // write its line into it, which the user could write itself, or close
    // a descriptor of it, which ends any record lock this process holds on
    // it, on a file that lies in a directory every user may write, where
    // the user could already replace it. Rights are added to it only when
    // this process owns it (see AddPermissionBits).
    //
    // Where the kernel does not protect hard links (the setting reads other
    // than 1, or cannot be read), any user may give any file a second name,
    // root's private files included, and the open makes two checks more.
    // The look at the name is made only once every rename or removal under
    // way in the name's directory has ended, and the descriptor taken must
    // still lie at the name: a rename over the name lowers the count of the
    // file it replaces before the name leads elsewhere, so a count read then
    // was not the file's own. The wait covers renames in the name's own
    // directory; a name first moved to another directory and renamed over
    // there leaves the descriptor elsewhere, which the second check refuses.
    // The wait takes the directory's lock, which any user who may write the
    // directory can hold: on such a host, that user can slow every open
    // there at will. Reading the setting at each open makes such an open
    // 1.2 to 1.3 times as long as it would be without that read.
    //
    // A name that leads to another file by then, or a file left with no
    // link (a fresh file renamed over the name, as an owner rewrites its
    // file), is looked at again. With O_CREAT, a missing name is made
    // exclusively (and looked at again when someone else made it first).
    // O_NONBLOCK is kept only when `flags` holds it; O_TRUNC empties the
    // file only after the checks. On failure the result is not open and
    // errno says why: ELOOP for a link, EINVAL for a FIFO, device or
    // directory, ENXIO for a socket or a FIFO opened for writing, EISDIR for
    // a directory opened for writing or creation, EMLINK for a regular file
    // with more than one link, EPERM for a set-user-ID or set-group-ID file,
    // EAGAIN for a name that kept changing, or (without link protection
    // only) the errno of a directory that cannot be opened for reading, and
    // ENAMETOOLONG for a file whose path is 4,096 bytes or longer, which
    // /proc/self/fd cannot give whole.
    // REQUIRES: /proc mounted.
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
    // Adds `bits` to the permission bits of the file or directory (through
    // the descriptor, so no link is followed), only when this process's
    // effective user owns it. Another user's is left as it is, and that is
    // no failure: in a directory every user may write, any of them can put
    // a file or directory of another user at the agent's name, and rights
    // added to it would be rights its owner never gave. A set-user-ID or
    // set-group-ID regular file is left as it is, with EPERM: rights added
    // to it would make a program of it for whoever may run it.
    // REQUIRES: IsOpen(). Throws std::system_error.
    void AddPermissions(mode_t bits, const std::string& file) const;
    // The same, giving 0 (also for another user's), EPERM, or the errno of
    // the failed fstat or fchmod.
    int AddPermissionBits(mode_t bits) const;

private:
    static FileDescriptor OpenPathOnlyAt(int directory, const std::string& name);
    static FileDescriptor OpenNewAt(int directory, const std::string& name, int flags, mode_t mode);
    // `pinned` opened with `flags` through its /proc/self/fd entry.
    static FileDescriptor Reopen(const FileDescriptor& pinned, int flags);
    // Keeps `fd` when it is a regular file, with O_NONBLOCK and O_TRUNC
    // done as `flags` say; closes it with errno set otherwise.
    static FileDescriptor Finish(FileDescriptor fd, int flags);

    int fd_ = -1;
};

}  // namespace zelko

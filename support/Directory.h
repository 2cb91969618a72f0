#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "support/FileDescriptor.h"

namespace zelko {

// One directory held by an open descriptor, and every operation on the
// names inside it. The directories below the working directory ("log",
// "temp", "library" and what they hold) and the trace directory in /tmp
// can be written by every local user, who may rename any of them away and
// put a link in its place at any moment, while the agent runs as root.
// So such a directory is reached one component at a time from a
// descriptor, no link is followed at any component, and every file made,
// opened, listed, renamed or removed in it is named relative to the
// descriptor: a swap after the open changes nothing of what the handle
// reaches.
//
// Functions that give an int return 0 on success and the errno of the
// failure otherwise; a handle that failed to open is not open and errno
// says why (ELOOP or ENOTDIR for a link or a non-directory, ENOENT for a
// missing one). Movable, not copyable.
class Directory {
public:
    // What a name inside the directory is, as lstat sees it.
    enum class Kind { kMissing, kRegularFile, kDirectory, kLink, kOther };
    struct Entry {
        std::string name;
        Kind kind;
    };

    // Not open.
    Directory() = default;
    Directory(Directory&&) noexcept = default;
    Directory& operator=(Directory&&) noexcept = default;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory() = default;

    // Opens a directory whose path the agent trusts as a whole (the working
    // directory, "/tmp"): the system resolves it as it stands, links
    // included.
    static Directory OpenTrusted(const std::string& path);
    // Opens `path`: when it lies at or below `trustedRoot` (a path ending in
    // "/" or not), the root is opened as OpenTrusted does and the rest is
    // walked; any other absolute path is walked from "/", a relative one
    // from the current directory. No link is followed below the start.
    static Directory OpenPath(const std::string& path, const std::string& trustedRoot);
    // OpenPath, making each missing directory on the way below the start
    // as Make does with `bits`.
    static Directory MakePath(const std::string& path, const std::string& trustedRoot, mode_t bits);

    bool IsOpen() const { return fd_.IsOpen(); }
    // Why the handle is not open (the errno of the failed open, EBADF for
    // one never opened); 0 when it is. Every operation on a handle that is
    // not open fails with this error.
    int Error() const { return IsOpen() ? 0 : error_; }
    // REQUIRES: IsOpen().
    int Get() const { return fd_.Get(); }
    // The path the directory was reached by, for messages only: nothing is
    // ever opened by it.
    const std::string& Path() const { return path_; }
    // Path() with `name` appended, for messages.
    std::string PathOf(const std::string& name) const;

    // The subdirectory `name`, one component. Not open when it is missing,
    // a link or anything but a directory.
    Directory Open(const std::string& name) const;
    // `relative` walked one component at a time ("a/b"; empty and "."
    // components skipped, ".." refused with EINVAL).
    Directory Walk(const std::string& relative) const;
    // Opens `name` as Open does and, only when it is missing, makes it
    // (mkdirat, mode 0777 less the umask) and opens it then; one made by
    // another meanwhile is opened. An existing directory costs no mkdirat:
    // that takes the parent's lock, which any user may hold for long in a
    // directory every user may write, while the lookup of a name the kernel
    // has cached takes none. (A name not cached, as after a remount, is
    // looked up under that lock taken shared, and waits for its holders: on
    // ext4 just after a remount, beside other users' rmdir loops, 1.0 to
    // 2.5 ms against 28 to 62 us without them.) `bits` are added (through the
    // descriptor) only to what this call made, and only as AddPermissions
    // adds them: a directory of another user's swapped in between the
    // mkdirat and the open is used as it is. *made, when not null, says
    // whether this call made the directory.
    Directory Make(const std::string& name, mode_t bits, bool* made = nullptr) const;

    // FileDescriptor::OpenRegularAt on `name`: no link, only a regular file
    // with one link, never a wait on a FIFO.
    FileDescriptor OpenFile(const std::string& name, int flags, mode_t mode = 0) const;

    // What `name` is, without following a link; st, when not null, receives
    // its lstat (untouched when it is missing). kMissing also when the name
    // cannot be looked at.
    Kind KindOf(const std::string& name, struct stat* st = nullptr) const;
    // What a link at `name` points to (by stat, nothing is opened); for
    // any other name the same as KindOf.
    Kind TargetKindOf(const std::string& name) const;
    // The entries other than "." and "..", in the file system's order.
    int List(std::vector<Entry>& entries) const;
    // True when the directory holds no entry (false when it cannot be listed).
    bool IsEmpty() const;

    // renameat(2) of `name` to `toName` in `to`.
    int Rename(const std::string& name, const Directory& to, const std::string& toName) const;
    // unlinkat(2) of a non-directory.
    int Unlink(const std::string& name) const;
    // unlinkat(2) of an empty directory; a link or file at `name` is left
    // (ENOTDIR).
    int RemoveDirectory(const std::string& name) const;
    // The work one removal does at most (see RemoveContents): far more
    // than the agent ever stores (a chain of 20,000 directories goes whole),
    // little enough to end in a second or two whatever another user has
    // built.
    static constexpr std::size_t kRemovalBudget = std::size_t{1} << 15;
    // Removes everything this directory holds, subdirectories through their
    // own descriptors: whatever is renamed or swapped meanwhile, nothing
    // outside this directory's tree is touched. A few descriptors, a fixed
    // stack and memory serve a tree of any depth and name length: the
    // subdirectories of a subdirectory are renamed up into this directory
    // under fresh random names (replacing nothing) and emptied from there,
    // mostly at once, by those names. Each name met in a listing, each fresh
    // name tried again after a taken one, and each 8 KiB of a directory's
    // size read in a listing spend one unit of `budget`, so a directory
    // made large once (ext4 never shrinks one) costs what reading it costs;
    // when the budget runs out (other users keep adding) the removal stops
    // with ENOTEMPTY, or the first failure before it, and the rest stays.
    // Goes on past a failure and returns the first one.
    int RemoveContents(std::size_t budget = kRemovalBudget) const;
    // `name` with all it holds: a directory is opened first, emptied through
    // its descriptor as RemoveContents does and then removed (a link swapped
    // in at `name` after the open stays, with ENOTDIR); any other kind is
    // unlinked. ENOENT when nothing is there. 0 once the directory itself
    // is removed, whatever the emptying returned: only an empty one can be,
    // and the budget may run out just before the look that would see it
    // empty.
    int RemoveTree(const std::string& name, std::size_t budget = kRemovalBudget) const;

    // Adds `bits` to the directory's own mode through its descriptor, as
    // FileDescriptor::AddPermissionBits does: only when this process owns
    // it, and another user's is left with 0.
    int AddPermissions(mode_t bits) const;
    // Adds `bits` to the mode of `name`, which must be a `kind`
    // (kRegularFile or kDirectory), through a descriptor of its own opened
    // without following a link or waiting on a FIFO: a link in its place
    // never lends its target these rights. ELOOP for a link where a file is
    // wanted, ENOTDIR for a link or anything else where a directory is
    // wanted, EINVAL for a FIFO, socket, device or directory where a file is,
    // EMLINK for a file with a second name, EPERM for a set-ID file. 0, with
    // the mode left as it is, for another user's file or directory.
    int AddPermissionsOf(const std::string& name, mode_t bits, Kind kind) const;

private:
    Directory(FileDescriptor fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
    static Directory OpenAt(int parent, const std::string& name, bool follow, std::string path);
    // The start of OpenPath and MakePath, and the rest to walk from it.
    static Directory StartOf(const std::string& path, const std::string& trustedRoot,
                             std::string& rest);
    // Walk, with `make` the bits of a Make of each missing component.
    Directory WalkOrMake(const std::string& relative, const mode_t* make) const;

    // A handle that is not open, failed with `error` (errno set too).
    static Directory Invalid(std::string path, int error = EINVAL);
    // A handle that is not open, failed as this one.
    Directory Failed() const;
    // The error of an operation on a handle that is not open, also in errno.
    int NotOpen() const;

    FileDescriptor fd_;
    std::string path_;
    int error_ = EBADF;  // why fd_ is not open
};

// The errno of a failed Directory operation as the file-system exception the
// callers' messages are written from. Never returns.
[[noreturn]] void ThrowFileSystemError(const char* operation, const std::string& path, int error);

}  // namespace zelko

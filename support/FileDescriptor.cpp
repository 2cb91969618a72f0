#include "support/FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

namespace zelko {
namespace {

// A name made by someone else between the look and the create is looked at
// again, this many times in all.
constexpr int kCreateAttempts = 8;

// What a look at the name gives when it no longer leads to the file taken:
// no errno.
constexpr int kNameChanged = -1;

// Where the kernel says whether it protects hard links: with 1, a user may
// link only a file it owns or may already read and write.
constexpr char kHardLinkProtection[] = "/proc/sys/fs/protected_hardlinks";

// Whether the kernel protects hard links, read afresh at each call (one
// small read): any value other than 1, or a setting that cannot be read, is
// taken as no protection.
bool HardLinksProtected() {
    const FileDescriptor setting = FileDescriptor::OpenNoFollow(kHardLinkProtection, O_RDONLY);
    if (!setting.IsOpen()) return false;
    char text[4];
    ssize_t n;
    do {
        n = ::read(setting.Get(), text, sizeof text);
    } while (n < 0 && errno == EINTR);
    return (n == 1 || (n == 2 && text[1] == '\n')) && text[0] == '1';
}

// The /proc/self/fd entry of `fd`: it leads to the very file the descriptor
// holds, and reads as the path that file lies at.
std::string SelfPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// What a regular file's link count says: 0 for one link, EMLINK for more,
// kNameChanged for none left, which a file has only for the moment a fresh
// file is renamed over its name (as an owner rewrites its lock or data file)
// or the name is removed: the name is changing, and is looked at again.
int RefusalOfCount(nlink_t links) {
    if (links == 0) return kNameChanged;
    return links == 1 ? 0 : EMLINK;
}

// Whether `st` is a set-user-ID or set-group-ID file. The kernel's link
// protection lets a user link any file it may read and write, a set-group-ID
// file without group execute among them, and bits added to it (or a line
// written into it) would make a program of it that runs as its group or owner.
// None of the agent's files is one.
bool IsSetId(const struct stat& st) {
    return S_ISREG(st.st_mode) && (st.st_mode & (S_ISUID | S_ISGID)) != 0;
}

// The errno refusing what `st` describes, kNameChanged for a regular file
// with no link left, or 0 for a usable file.
int RefusalOf(const struct stat& st, int flags) {
    const bool reading = (flags & O_ACCMODE) == O_RDONLY;
    if (IsSetId(st)) return EPERM;
    if (S_ISREG(st.st_mode)) return RefusalOfCount(st.st_nlink);
    // What an open of the name itself would have failed with, or the
    // refusal of what it would have opened.
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (S_ISSOCK(st.st_mode)) return ENXIO;
    if (S_ISDIR(st.st_mode) && (!reading || (flags & O_CREAT) != 0)) return EISDIR;
    if (S_ISFIFO(st.st_mode) && (flags & O_ACCMODE) == O_WRONLY) return ENXIO;
    return EINVAL;
}

// 0 when `name` in `directory` leads to the file `taken` describes, with one
// link; otherwise the refusal of what it leads to by now, or kNameChanged
// when that is another usable file or nothing.
int RefusalAtName(int directory, const std::string& name, const struct stat& taken, int flags) {
    struct stat named {};
    if (::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? kNameChanged : errno;
    }
    if (named.st_dev != taken.st_dev || named.st_ino != taken.st_ino) {
        const int now = RefusalOf(named, flags);
        return now != 0 ? now : kNameChanged;
    }
    return RefusalOfCount(named.st_nlink);
}

// The directory holding a name, opened to wait for the renames under way
// over its names and to tell whether a descriptor taken at the name is
// still the name's, where the kernel lets any user link any file.
class NameDirectory {
public:
    NameDirectory(int directory, const std::string& name) : directory_(directory) {
        const std::size_t slash = name.rfind('/');
        parent_ = slash == std::string::npos ? "." : name.substr(0, slash + 1);
        base_ = slash == std::string::npos ? name : name.substr(slash + 1);
    }
    NameDirectory(const NameDirectory&) = delete;
    NameDirectory& operator=(const NameDirectory&) = delete;

    // Whether the kernel protects hard links, read once for this open.
    bool LinksProtected() {
        if (protection_ < 0) protection_ = HardLinksProtected() ? 1 : 0;
        return protection_ == 1;
    }

    // Returns 0 once no rename or removal of a name of the directory is under
    // way that was under way at the call; the errno of a directory that
    // cannot be opened otherwise. Such a change holds the directory locked
    // from before it lowers the replaced file's count until the name leads
    // elsewhere, and a read of the listing takes that lock before it looks
    // at where it reads from. Any user who may write the directory can hold
    // that lock for long (an rmdir of a large subdirectory that is not empty
    // holds it while reading all of it), and the call waits as long.
    int WaitForChanges() {
        if (!listing_.IsOpen() && !Open()) return errno;
        // The read starts at the listing's end and reads nothing, so it
        // costs the same however large the directory once grew (ext4, like
        // ext2 and ext3, never shrinks one, and a read from the start goes
        // through every block it ever had). A file system with no end to
        // seek to (tmpfs) keeps no room for names gone: one buffer from the
        // start is all it reads.
        if (::lseek(listing_.Get(), 0, SEEK_END) < 0) ::lseek(listing_.Get(), 0, SEEK_SET);
        alignas(8) char entries[1024];
        while (::getdents64(listing_.Get(), entries, sizeof entries) < 0 && errno == EINTR) {
        }
        return 0;
    }

    // 0 when `taken` (a descriptor of a file taken at the name) still lies
    // at the name in this directory; kNameChanged when it lies elsewhere or
    // its name was renamed over or removed since, which the kernel shows as
    // " (deleted)" after the path (the descriptor keeps a name that no
    // lookup finds again); an errno when a path cannot be read.
    // REQUIRES: WaitForChanges() returned 0.
    int Holds(const FileDescriptor& taken) const {
        std::string directory;
        std::string file;
        if (!PathOf(listing_, directory) || !PathOf(taken, file)) return errno;
        if (directory.back() != '/') directory += '/';
        return file == directory + base_ ? 0 : kNameChanged;
    }

private:
    bool Open() {
        int raw;
        do {
            raw = ::openat(directory_, parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (raw < 0 && errno == EINTR);
        listing_ = FileDescriptor(raw);
        return listing_.IsOpen();
    }

    // The path of `fd` as its /proc/self/fd entry gives it; false with errno
    // set when it cannot be read (or is longer than any path).
    static bool PathOf(const FileDescriptor& fd, std::string& path) {
        char buffer[PATH_MAX + 1];
        const ssize_t n = ::readlink(SelfPath(fd.Get()).c_str(), buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0 || static_cast<std::size_t>(n) == sizeof buffer) {
            errno = ENAMETOOLONG;
            return false;
        }
        path.assign(buffer, static_cast<std::size_t>(n));
        return true;
    }

    const int directory_;
    std::string parent_;  // the name's directory, relative to directory_
    std::string base_;    // the name's last component
    FileDescriptor listing_;
    int protection_ = -1;  // 1 with link protection, 0 without, -1 not read yet
};

// 0 when `pinned` (an O_PATH descriptor of `name` in `directory`) is a
// regular file with one link that the name still leads to; otherwise the
// errno refusing it, or the refusal of what the name leads to by now, or
// kNameChanged when that is another usable file or nothing.
int RefusalOfPinned(int directory, const std::string& name, const FileDescriptor& pinned,
                    int flags, NameDirectory& at) {
    struct stat taken {};
    if (::fstat(pinned.Get(), &taken) != 0) return errno;
    const int refusal = RefusalOf(taken, flags);
    if (refusal != 0) return refusal;
    // With the kernel's link protection, only a user who owns the file or
    // may already read and write it can have given it a second name. The
    // look at the name misses such a name only inside a rename over it, and
    // what the agent then does to the file is a line written, which the
    // user could write, or a descriptor closed, on a file the user could
    // already replace; rights go only to a file of the process's own, and a
    // set-ID file was refused above. So no lock of the directory, which any
    // user who may write it can hold, is waited on.
    if (at.LinksProtected()) return RefusalAtName(directory, name, taken, flags);
    // Without it, any user may link any file. The count of the file taken
    // says nothing once its name is gone: a second name of another file,
    // renamed over (or removed) just after the take, leaves that file with
    // one link, its own; and inside that rename the count already reads one
    // while the name still leads to the file. A rename in the name's
    // directory that lowered the count read here was under way then, so it
    // has ended once the wait returns, and has left the descriptor taken
    // with a name no lookup finds: the descriptor must still lie at the
    // name. A name moved to another directory first, and renamed over
    // there, is not waited for; the descriptor then lies in that directory,
    // or under a name no lookup finds, and is refused all the same.
    const int waited = at.WaitForChanges();
    if (waited != 0) return waited;
    const int named = RefusalAtName(directory, name, taken, flags);
    return named != 0 ? named : at.Holds(pinned);
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

FileDescriptor FileDescriptor::OpenNoFollow(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

FileDescriptor FileDescriptor::OpenRegular(const std::string& path, int flags, mode_t mode) {
    return OpenRegularAt(AT_FDCWD, path, flags, mode);
}

FileDescriptor FileDescriptor::OpenRegularAt(int directory, const std::string& name, int flags,
                                             mode_t mode) {
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
        // Never opens what is there: a new file, or EEXIST.
        return Finish(OpenNewAt(directory, name, flags, mode), flags);
    }
    int error = EEXIST;
    NameDirectory at(directory, name);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        FileDescriptor pinned = OpenPathOnlyAt(directory, name);
        if (pinned.IsOpen()) {
            const int refusal = RefusalOfPinned(directory, name, pinned, flags, at);
            if (refusal == 0) return Reopen(pinned, flags);
            if (refusal != kNameChanged) {
                errno = refusal;
                return FileDescriptor();
            }
            // Another file than the one taken is at the name by now (or
            // none): look again.
            error = EAGAIN;
            continue;
        }
        if (errno != ENOENT || (flags & O_CREAT) == 0) return pinned;
        FileDescriptor made = OpenNewAt(directory, name, flags, mode);
        if (made.IsOpen() || errno != EEXIST) return Finish(std::move(made), flags);
        // Made by someone else since the look: look again.
        error = EEXIST;
    }
    errno = error;
    return FileDescriptor();
}

FileDescriptor FileDescriptor::OpenPathOnlyAt(int directory, const std::string& name) {
    int raw;
    do {
        raw = ::openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    } while (raw < 0 && errno == EINTR);
    return FileDescriptor(raw);
}

FileDescriptor FileDescriptor::OpenNewAt(int directory, const std::string& name, int flags,
                                         mode_t mode) {
    int raw;
    do {
        raw = ::openat(directory, name.c_str(),
                       (flags & ~O_TRUNC) | O_CREAT | O_EXCL | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC,
                       mode);
    } while (raw < 0 && errno == EINTR);
    return FileDescriptor(raw);
}

FileDescriptor FileDescriptor::Reopen(const FileDescriptor& pinned, int flags) {
    // The very file looked at, whatever is at the name by now.
    const std::string self = SelfPath(pinned.Get());
    int raw;
    do {
        raw = ::open(self.c_str(),
                     (flags & ~(O_CREAT | O_EXCL | O_TRUNC | O_NOFOLLOW)) | O_NONBLOCK | O_CLOEXEC);
    } while (raw < 0 && errno == EINTR);
    return Finish(FileDescriptor(raw), flags);
}

FileDescriptor FileDescriptor::Finish(FileDescriptor fd, int flags) {
    if (!fd.IsOpen()) return fd;
    int error = 0;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else if ((flags & O_NONBLOCK) == 0) {
        // Callers rely on blocking writes to a regular file.
        const int status = ::fcntl(fd.Get(), F_GETFL);
        if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) error = errno;
    }
    // Emptied only once the file is known to be one the agent may use.
    if (error == 0 && (flags & O_TRUNC) != 0 && ::ftruncate(fd.Get(), 0) != 0) error = errno;
    if (error != 0) {
        fd.Close();
        errno = error;
    }
    return fd;
}

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void FileDescriptor::WriteAll(const char* data, std::size_t size, const std::string& file) const {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "write " + file);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

int FileDescriptor::AddPermissionBits(mode_t bits) const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return errno;
    if (IsSetId(st)) return EPERM;
    // Another user's file or directory can lie at the agent's name in a
    // directory every user may write (renamed there, or met inside a rename
    // over the name): its owner gave it the rights it has, and root adding
    // to them would give every user what that owner never did. It is used
    // as it is.
    if (st.st_uid != ::geteuid()) return 0;
    return ::fchmod(fd_, (st.st_mode & 07777) | bits) == 0 ? 0 : errno;
}

void FileDescriptor::AddPermissions(mode_t bits, const std::string& file) const {
    const int error = AddPermissionBits(bits);
    if (error != 0) throw std::system_error(error, std::generic_category(), "permissions " + file);
}

}  // namespace zelko

#include "support/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zelko {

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
    // Looked at before the open as well: a second name may lead to a file
    // this process holds a record lock on (the database, a media-ID lock
    // file), and closing it would end that lock. An exclusive create never
    // opens what is there.
    const bool exclusive = (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0;
    struct stat st {};
    if (!exclusive && ::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && st.st_nlink != 1) {
        errno = EMLINK;
        return FileDescriptor();
    }
    // Emptied only once the file is known to be one the agent may use.
    const bool truncate = (flags & O_TRUNC) != 0;
    int raw;
    do {
        raw = ::openat(directory, name.c_str(),
                       (flags & ~O_TRUNC) | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (raw < 0 && errno == EINTR);
    FileDescriptor fd(raw);
    if (!fd.IsOpen()) return fd;
    int error = 0;
    if (::fstat(fd.Get(), &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else if (st.st_nlink != 1) {
        error = EMLINK;
    } else if ((flags & O_NONBLOCK) == 0) {
        // Callers rely on blocking writes to a regular file.
        const int status = ::fcntl(fd.Get(), F_GETFL);
        if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) error = errno;
    }
    if (error == 0 && truncate && ::ftruncate(fd.Get(), 0) != 0) error = errno;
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
    if (::fstat(fd_, &st) != 0 || ::fchmod(fd_, (st.st_mode & 07777) | bits) != 0) return errno;
    return 0;
}

void FileDescriptor::AddPermissions(mode_t bits, const std::string& file) const {
    const int error = AddPermissionBits(bits);
    if (error != 0) throw std::system_error(error, std::generic_category(), "permissions " + file);
}

}  // namespace zelko

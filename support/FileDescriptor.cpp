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

void FileDescriptor::AddPermissions(mode_t bits, const std::string& file) const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || ::fchmod(fd_, (st.st_mode & 07777) | bits) != 0) {
        throw std::system_error(errno, std::generic_category(), "permissions " + file);
    }
}

}  // namespace zelko

/*
 * Reads one file through a stdio_filebuf that the stream owns. Both open overloads get a
 * descriptor and pass it to Adopt, which installs a new buffer over it or sets the fail bit. Moves
 * must leave both streams pointing at their own buffer.
 */
#include "support/InputFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

#include "support/FileDescriptor.h"

namespace zelko {

InputFileStream::InputFileStream() : std::istream(nullptr), buf_(std::make_unique<Buffer>()) {
    rdbuf(buf_.get());
}

InputFileStream::InputFileStream(InputFileStream&& other) noexcept
    : std::istream(std::move(other)), buf_(std::move(other.buf_)), mode_(other.mode_) {
    // Moving the istream base does not carry the buffer pointer over; set_rdbuf sets it without
    // clearing the moved error state, as rdbuf would.
    set_rdbuf(buf_.get());
    other.buf_ = std::make_unique<Buffer>();
    other.set_rdbuf(other.buf_.get());
}

InputFileStream& InputFileStream::operator=(InputFileStream&& other) noexcept {
    // Swapping hands this stream's previous file to other, which then holds it.
    std::istream::swap(other);
    buf_.swap(other.buf_);
    std::swap(mode_, other.mode_);
    set_rdbuf(buf_.get());
    other.set_rdbuf(other.buf_.get());
    return *this;
}

void InputFileStream::open(const std::string& path, std::ios::openmode mode) {
    Adopt(FileDescriptor::OpenRegular(path, O_RDONLY), mode);
}

void InputFileStream::open(const Directory& directory, const std::string& name,
                           std::ios::openmode mode) {
    Adopt(directory.OpenFile(name, O_RDONLY), mode);
}

void InputFileStream::Adopt(FileDescriptor fd, std::ios::openmode mode) {
    mode_ = mode;
    if (fd.IsOpen()) {
        auto buffer = std::make_unique<Buffer>(fd.Get(), mode | std::ios::in);
        if (buffer->is_open()) {
            fd.Release();  // the buffer closes it now
            buf_ = std::move(buffer);
            // This also clears the stream state, so a fail bit from an earlier open is gone.
            rdbuf(buf_.get());
            return;
        }
    }
    setstate(std::ios::failbit);
}

std::uintmax_t InputFileStream::size() const {
    struct stat st {};
    // Asks the open descriptor, not the path, so a later rename cannot change the answer.
    if (::fstat(buf_->fd(), &st) != 0) {
        throw std::system_error(errno, std::generic_category(), "fstat");
    }
    return static_cast<std::uintmax_t>(st.st_size);
}

}  // namespace zelko

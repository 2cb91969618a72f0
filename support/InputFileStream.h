#pragma once

#include <ext/stdio_filebuf.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "support/Directory.h"

namespace zelko {

// What FileLibraryManager::OpenFile gives in place of a std::ifstream: an
// input stream over one file that was opened without following a symbolic
// link in its last component (the library lies in a directory other users
// can write). It answers is_open() and the stream states as a std::ifstream
// does: made closed and good; a failed open leaves it closed with the fail
// bit set. Movable, not copyable.
class InputFileStream : public std::istream {
public:
    InputFileStream();
    InputFileStream(InputFileStream&& other) noexcept;
    InputFileStream& operator=(InputFileStream&& other) noexcept;
    InputFileStream(const InputFileStream&) = delete;
    InputFileStream& operator=(const InputFileStream&) = delete;
    ~InputFileStream() override = default;

    // Opens path read-only with `mode` (std::ios::in, with or without
    // std::ios::binary). REQUIRES: !is_open().
    void open(const std::string& path, std::ios::openmode mode);
    // The same for `name` in `directory`, opened through its descriptor.
    void open(const Directory& directory, const std::string& name, std::ios::openmode mode);
    bool is_open() const { return buf_->is_open(); }
    // The mode of the last open.
    std::ios::openmode mode() const { return mode_; }
    // The open file's size in bytes. REQUIRES: is_open(). Throws
    // std::system_error when the file cannot be queried.
    std::uintmax_t size() const;

private:
    // Takes fd (opened by the caller as a regular file) as the stream's file.
    void Adopt(FileDescriptor fd, std::ios::openmode mode);

    using Buffer = __gnu_cxx::stdio_filebuf<char>;

    std::unique_ptr<Buffer> buf_;  // never null; rdbuf() points at it
    std::ios::openmode mode_ = std::ios::in;
};

}  // namespace zelko

#include "support/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <boost/filesystem/exception.hpp>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace zelko {
namespace {

constexpr mode_t kNewDirectoryMode = 0777;

// The components of a relative path; false for a ".." component.
bool Components(const std::string& relative, std::vector<std::string>& parts) {
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return true;
}

// `path` without the trailing separators (but "/" stays "/").
std::string Trimmed(const std::string& path) {
    std::string out = path;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// The rest of `path` below `root`, or false when path does not lie there.
bool Below(const std::string& path, const std::string& root, std::string& rest) {
    const std::string base = Trimmed(root);
    if (base.empty()) return false;
    if (path == base) {
        rest.clear();
        return true;
    }
    const std::string prefix = base == "/" ? base : base + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    rest = path.substr(prefix.size());
    return true;
}

Directory::Kind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return Directory::Kind::kRegularFile;
    if (S_ISDIR(mode)) return Directory::Kind::kDirectory;
    if (S_ISLNK(mode)) return Directory::Kind::kLink;
    return Directory::Kind::kOther;
}

int Fail(int error) {
    errno = error;
    return error;
}

// openat(2) of a directory, repeated while interrupted by a signal; -1 with
// errno set when it fails.
int OpenDirectoryAt(int parent, const char* name, bool follow) {
    int raw;
    do {
        raw =
            ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    } while (raw < 0 && errno == EINTR);
    return raw;
}

// Bytes a listing reads at a time.
constexpr std::size_t kListingBuffer = 8192;

// The entries of a directory read with getdents64 into a buffer the caller
// keeps, pass after pass: a removal lists directory after directory without
// an allocation for each.
class Listing {
public:
    // Lists `name` in `parent` (no link followed); not open when it cannot
    // be opened. REQUIRES: buffer outlives the listing.
    Listing(int parent, const char* name, std::vector<char>& buffer)
        : fd_(OpenDirectoryAt(parent, name, false)),
          buffer_(buffer),
          error_(IsOpen() ? 0 : errno) {}
    bool IsOpen() const { return fd_.IsOpen(); }
    int Get() const { return fd_.Get(); }
    // Why the open failed or the last pass ended early; 0 otherwise.
    int Error() const { return error_; }

    // The next entry other than "." and ".."; null at the end of the pass.
    const dirent64* Next() {
        for (;;) {
            if (at_ >= used_ && !Read()) return nullptr;
            const auto* entry = reinterpret_cast<const dirent64*>(buffer_.data() + at_);
            at_ += entry->d_reclen;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) return entry;
        }
    }
    // Starts a new pass, which sees what was added since.
    void Rewind() {
        used_ = at_ = 0;
        error_ = ::lseek(fd_.Get(), 0, SEEK_SET) < 0 ? errno : 0;
    }
    // What one whole pass reads beyond the names it gives, in buffers: a
    // file system lists a directory by reading all it takes up, and ext4
    // never gives back what a directory once held, however few names are
    // left in it.
    std::size_t PassCost() const {
        struct stat st {};
        if (::fstat(fd_.Get(), &st) != 0 || st.st_size <= 0) return 0;
        return static_cast<std::size_t>(st.st_size) / kListingBuffer;
    }

private:
    bool Read() {
        used_ = at_ = 0;
        if (error_ != 0) return false;
        ssize_t n;
        do {
            n = ::getdents64(fd_.Get(), buffer_.data(), buffer_.size());
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            error_ = n < 0 ? errno : 0;
            return false;
        }
        used_ = static_cast<std::size_t>(n);
        return true;
    }

    FileDescriptor fd_;
    std::vector<char>& buffer_;
    std::size_t used_ = 0;
    std::size_t at_ = 0;
    int error_;
};

int UnlinkAt(int dir, const char* name, int flags) {
    return ::unlinkat(dir, name, flags) == 0 ? 0 : errno;
}

// A directory, as the listing says or, when it does not, as lstat does.
bool IsDirectoryEntry(int dir, const dirent64& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    struct stat st {};
    return ::fstatat(dir, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Empties a directory with a fixed number of descriptors, a stack and memory
// that do not grow with the depth of the tree or the length of its names:
// another user can nest directories without limit in one every user may
// write. The directory being emptied ("top") is listed; a subdirectory in
// it is emptied of its files, and its own subdirectories are renamed up
// into top under fresh names, so the walk never goes more than two levels
// down. A directory moved up is taken next by the name it was given, while
// a short list of such names has room; only the rest wait for a later pass
// over top. So a chain costs a few operations a level, never a listing of
// top a level: a large top (ext4 keeps every directory as large as it ever
// was) is read a few times in all.
//
// Every name is reached from a descriptor and no link is followed. The
// budget bounds all the work: each name met in a listing, each further
// fresh name tried after a taken one, and each buffer's worth of a
// directory read in a pass spend one unit. A tree other users keep adding
// to stops there with the rest left in place.
class TreeRemoval {
public:
    explicit TreeRemoval(std::size_t budget)
        : left_(budget), topBuffer_(kListingBuffer), subBuffer_(kListingBuffer) {}

    // Empties `name` in `parent`; 0, or the first failure, ENOTEMPTY when
    // the budget ran out first. *opened, when not null, receives the errno
    // of a failed open of `name` (0 when it opened).
    int Empty(int parent, const char* name, int* opened = nullptr) {
        Listing top(parent, name, topBuffer_);
        if (opened != nullptr) *opened = top.Error();
        if (!top.IsOpen()) return top.Error();
        for (;;) {
            top.Rewind();
            if (!Spend(top.PassCost())) return Stopped();
            progress_ = failed_ = false;
            bool seen = false;
            while (const dirent64* entry = top.Next()) {
                seen = true;
                if (!Spend()) return Stopped();
                if (RemoveUnlessFull(top.Get(), *entry)) Flatten(top.Get(), entry->d_name);
                TakeMovedUp(top.Get());
                if (exhausted_) return Stopped();
            }
            if (top.Error() != 0) {
                Note(top.Error());
                return first_;
            }
            if (!seen) return 0;
            // What fails again with nothing else gone will not go.
            if (failed_ && !progress_) return first_;
        }
    }

private:
    // The length of a fresh name, and how many moved-up names are kept for
    // taking next.
    static constexpr std::size_t kFreshName = 16;
    static constexpr std::size_t kMovedUpNames = 64;
    using FreshName = char[kFreshName + 1];

    // Removes a file, link or empty directory of `dir`; true, with nothing
    // done, for a directory that still holds something.
    bool RemoveUnlessFull(int dir, const dirent64& entry) {
        if (!IsDirectoryEntry(dir, entry)) {
            // EISDIR: a directory was put there since the listing.
            const int error = UnlinkAt(dir, entry.d_name, 0);
            if (error != EISDIR) {
                Done(error);
                return false;
            }
        }
        return RemoveIfEmpty(dir, entry.d_name);
    }

    // Removes the directory `name` of `dir`; true when it still holds
    // something.
    bool RemoveIfEmpty(int dir, const char* name) {
        const int error = UnlinkAt(dir, name, AT_REMOVEDIR);
        if (error == ENOTEMPTY || error == EEXIST) return true;
        // ENOTDIR: swapped for a link or a file, which goes itself.
        Done(error == ENOTDIR ? UnlinkAt(dir, name, 0) : error);
        return false;
    }

    // Empties the subdirectory `name` of top, its own subdirectories moved up
    // into top, then removes it.
    void Flatten(int top, const char* name) {
        {
            Listing sub(top, name, subBuffer_);
            if (!sub.IsOpen()) {
                const int error = sub.Error();
                return Done(error == ENOTDIR || error == ELOOP ? UnlinkAt(top, name, 0) : error);
            }
            if (!Spend(sub.PassCost())) return;
            while (const dirent64* entry = sub.Next()) {
                if (!Spend()) return;
                if (RemoveUnlessFull(sub.Get(), *entry)) MoveUp(top, sub.Get(), entry->d_name);
                if (exhausted_) return;
            }
            Note(sub.Error());
        }
        // Still holding something (added to meanwhile): left for the next
        // pass over top.
        RemoveIfEmpty(top, name);
    }

    // Flattens each directory moved up into top while its name was kept,
    // the last kept first, until none is left.
    void TakeMovedUp(int top) {
        FreshName name;
        while (movedUp_ > 0 && !exhausted_) {
            --movedUp_;
            std::memcpy(name, movedUpNames_[movedUp_], sizeof name);
            Flatten(top, name);
        }
    }

    // Renames `name` of sub into top under a fresh name that replaces
    // nothing, and keeps that name while there is room.
    void MoveUp(int top, int sub, const char* name) {
        FreshName fresh;
        for (;;) {
            MakeFreshName(fresh);
            const int error = RenameNoReplace(sub, name, top, fresh);
            if (error != EEXIST) {
                if (error == 0 && movedUp_ < kMovedUpNames) {
                    std::memcpy(movedUpNames_[movedUp_++], fresh, sizeof fresh);
                }
                return Done(error);
            }
            if (!Spend()) return;
        }
    }

    // EEXIST when `to` is taken.
    static int RenameNoReplace(int from, const char* name, int top, const char* to) {
        if (::renameat2(from, name, top, to, RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // A file system without the flag (or a directory moved into itself,
        // which the plain rename refuses as well). The name is random, so
        // nobody can aim at the window between the look and the rename.
        struct stat st {};
        if (::fstatat(top, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
        if (errno != ENOENT) return errno;
        if (::renameat(from, name, top, to) == 0) return 0;
        return errno == ENOTEMPTY || errno == ENOTDIR ? EEXIST : errno;
    }

    // Random hexadecimal digits: names another user cannot make first.
    static void MakeFreshName(FreshName& name) {
        std::uint64_t bits = 0;
        if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            bits ^= static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ULL +
                    static_cast<std::uint64_t>(now.tv_sec);
        }
        static const char kDigits[] = "0123456789abcdef";
        for (std::size_t i = 0; i < kFreshName; ++i) name[i] = kDigits[(bits >> (4 * i)) & 0xF];
        name[kFreshName] = '\0';
    }

    bool Spend(std::size_t units = 1) {
        if (left_ < units) {
            left_ = 0;
            exhausted_ = true;
        }
        if (exhausted_) return false;
        left_ -= units;
        return true;
    }

    // The outcome of one operation: gone, gone already, changed kind since
    // it was looked at (met again by the next pass), or a failure.
    void Done(int error) {
        if (error == 0) {
            progress_ = true;
        } else if (error != EISDIR && error != ENOTDIR) {
            Note(error);
        }
    }
    void Note(int error) {
        if (error == 0 || error == ENOENT) return;
        failed_ = true;
        if (first_ == 0) first_ = error;
    }
    int Stopped() const { return first_ != 0 ? first_ : ENOTEMPTY; }

    std::size_t left_;
    std::vector<char> topBuffer_;
    std::vector<char> subBuffer_;
    // Directories moved up into top and not taken yet, by their fresh names.
    FreshName movedUpNames_[kMovedUpNames];
    std::size_t movedUp_ = 0;
    bool exhausted_ = false;
    bool progress_ = false;  // something went in the current pass
    bool failed_ = false;    // something failed in the current pass
    int first_ = 0;
};

}  // namespace

Directory Directory::OpenAt(int parent, const std::string& name, bool follow, std::string path) {
    const int raw = OpenDirectoryAt(parent, name.c_str(), follow);
    const int error = errno;
    Directory dir(FileDescriptor(raw), std::move(path));
    if (!dir.IsOpen()) dir.error_ = error;
    return dir;
}

Directory Directory::Invalid(std::string path, int error) {
    Directory dir;
    dir.path_ = std::move(path);
    dir.error_ = error;
    errno = error;
    return dir;
}

Directory Directory::Failed() const {
    Directory dir;
    dir.path_ = path_;
    dir.error_ = NotOpen();
    return dir;
}

int Directory::NotOpen() const {
    errno = error_;
    return error_;
}

Directory Directory::OpenTrusted(const std::string& path) {
    return OpenAt(AT_FDCWD, path, true, path);
}

std::string Directory::PathOf(const std::string& name) const {
    if (path_.empty() || path_.back() == '/') return path_ + name;
    return path_ + "/" + name;
}

Directory Directory::StartOf(const std::string& path, const std::string& trustedRoot,
                             std::string& rest) {
    if (Below(Trimmed(path), trustedRoot, rest)) return OpenTrusted(trustedRoot);
    if (!path.empty() && path[0] == '/') {
        rest = path.substr(1);
        return OpenTrusted("/");
    }
    rest = path;
    return OpenTrusted(".");
}

Directory Directory::OpenPath(const std::string& path, const std::string& trustedRoot) {
    std::string rest;
    const Directory start = StartOf(path, trustedRoot, rest);
    return start.Walk(rest);
}

Directory Directory::MakePath(const std::string& path, const std::string& trustedRoot,
                              mode_t bits) {
    std::string rest;
    const Directory start = StartOf(path, trustedRoot, rest);
    return start.WalkOrMake(rest, &bits);
}

Directory Directory::Open(const std::string& name) const {
    if (!IsOpen()) return Failed();
    if (name.empty() || name.find('/') != std::string::npos || name == "..") {
        return Invalid(PathOf(name));
    }
    return OpenAt(fd_.Get(), name, false, PathOf(name));
}

Directory Directory::Walk(const std::string& relative) const {
    return WalkOrMake(relative, nullptr);
}

Directory Directory::WalkOrMake(const std::string& relative, const mode_t* make) const {
    if (!IsOpen()) return Failed();
    std::vector<std::string> parts;
    if (!Components(relative, parts)) return Invalid(PathOf(relative));
    Directory current = OpenAt(fd_.Get(), ".", false, path_);
    for (const std::string& part : parts) {
        current = make != nullptr ? current.Make(part, *make) : current.Open(part);
        if (!current.IsOpen()) break;
    }
    return current;
}

Directory Directory::Make(const std::string& name, mode_t bits, bool* made) const {
    if (made != nullptr) *made = false;
    if (!IsOpen()) return Failed();
    Directory dir = Open(name);
    if (dir.IsOpen() || dir.Error() != ENOENT) return dir;
    if (::mkdirat(fd_.Get(), name.c_str(), kNewDirectoryMode) != 0) {
        // EEXIST: made by another since the open.
        return errno == EEXIST ? Open(name) : Invalid(PathOf(name), errno);
    }
    dir = Open(name);
    if (dir.IsOpen()) {
        const int error = dir.AddPermissions(bits);
        if (error != 0) return Invalid(dir.Path(), error);
    }
    if (made != nullptr) *made = true;
    return dir;
}

FileDescriptor Directory::OpenFile(const std::string& name, int flags, mode_t mode) const {
    if (!IsOpen()) {
        NotOpen();
        return FileDescriptor();
    }
    return FileDescriptor::OpenRegularAt(fd_.Get(), name, flags, mode);
}

Directory::Kind Directory::KindOf(const std::string& name, struct stat* st) const {
    if (!IsOpen()) {
        NotOpen();
        return Kind::kMissing;
    }
    struct stat own {};
    if (::fstatat(fd_.Get(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return Kind::kMissing;
    if (st != nullptr) *st = own;
    return KindOfMode(own.st_mode);
}

Directory::Kind Directory::TargetKindOf(const std::string& name) const {
    if (!IsOpen()) {
        NotOpen();
        return Kind::kMissing;
    }
    struct stat st {};
    if (::fstatat(fd_.Get(), name.c_str(), &st, 0) != 0) return Kind::kMissing;
    return KindOfMode(st.st_mode);
}

int Directory::List(std::vector<Entry>& entries) const {
    if (!IsOpen()) return NotOpen();
    std::vector<char> buffer(kListingBuffer);
    Listing listing(fd_.Get(), ".", buffer);
    if (!listing.IsOpen()) return errno;
    while (const dirent64* entry = listing.Next()) {
        const std::string name = entry->d_name;
        entries.push_back(Entry{name, KindOf(name)});
    }
    return listing.Error() == 0 ? 0 : Fail(listing.Error());
}

bool Directory::IsEmpty() const {
    if (!IsOpen()) {
        NotOpen();
        return false;
    }
    // The first entry answers: a directory of millions costs no more.
    std::vector<char> buffer(kListingBuffer);
    Listing listing(fd_.Get(), ".", buffer);
    return listing.IsOpen() && listing.Next() == nullptr && listing.Error() == 0;
}

int Directory::Rename(const std::string& name, const Directory& to,
                      const std::string& toName) const {
    if (!IsOpen()) return NotOpen();
    if (!to.IsOpen()) return to.NotOpen();
    return ::renameat(fd_.Get(), name.c_str(), to.Get(), toName.c_str()) == 0 ? 0 : errno;
}

int Directory::Unlink(const std::string& name) const {
    if (!IsOpen()) return NotOpen();
    return ::unlinkat(fd_.Get(), name.c_str(), 0) == 0 ? 0 : errno;
}

int Directory::RemoveDirectory(const std::string& name) const {
    if (!IsOpen()) return NotOpen();
    return ::unlinkat(fd_.Get(), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int Directory::RemoveContents(std::size_t budget) const {
    if (!IsOpen()) return NotOpen();
    const int error = TreeRemoval(budget).Empty(fd_.Get(), ".");
    return error == 0 ? 0 : Fail(error);
}

int Directory::RemoveTree(const std::string& name, std::size_t budget) const {
    if (!IsOpen()) return NotOpen();
    const Kind kind = KindOf(name);
    if (kind == Kind::kMissing) return Fail(ENOENT);
    if (kind != Kind::kDirectory) return Unlink(name);
    int opened = 0;
    const int contents = TreeRemoval(budget).Empty(fd_.Get(), name.c_str(), &opened);
    // Swapped for something else since it was looked at: a link or a file is
    // removed itself, never what it points to.
    if (opened == ENOTDIR || opened == ELOOP) return Unlink(name);
    if (opened != 0) return Fail(opened);
    const int self = RemoveDirectory(name);
    // Only an empty directory goes, so once it has gone nothing is left,
    // even when the budget had no room for the last look inside.
    return self == 0 || contents == 0 ? self : Fail(contents);
}

int Directory::AddPermissions(mode_t bits) const {
    if (!IsOpen()) return NotOpen();
    return fd_.AddPermissionBits(bits);
}

int Directory::AddPermissionsOf(const std::string& name, mode_t bits, Kind kind) const {
    if (kind == Kind::kDirectory) {
        const Directory dir = Open(name);
        return dir.IsOpen() ? dir.AddPermissions(bits) : dir.Error();
    }
    const FileDescriptor file = OpenFile(name, O_RDONLY);
    return file.IsOpen() ? file.AddPermissionBits(bits) : errno;
}

void ThrowFileSystemError(const char* operation, const std::string& path, int error) {
    throw boost::filesystem::filesystem_error(
        operation, path, boost::system::error_code(error, boost::system::system_category()));
}

}  // namespace zelko

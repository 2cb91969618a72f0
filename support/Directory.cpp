#include "support/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <boost/filesystem/exception.hpp>
#include <cerrno>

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

}  // namespace

Directory Directory::OpenAt(int parent, const std::string& name, bool follow, std::string path) {
    int raw;
    do {
        raw = ::openat(parent, name.c_str(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    } while (raw < 0 && errno == EINTR);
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
    const bool created = ::mkdirat(fd_.Get(), name.c_str(), kNewDirectoryMode) == 0;
    if (!created && errno != EEXIST) return Invalid(PathOf(name), errno);
    Directory dir = Open(name);
    if (dir.IsOpen() && created) {
        const int error = dir.AddPermissions(bits);
        if (error != 0) return Invalid(dir.Path(), error);
    }
    if (made != nullptr) *made = created;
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
    // fdopendir takes the descriptor it is given: list through a fresh one
    // of the same directory, so the handle stays usable.
    const int raw = ::openat(fd_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raw < 0) return errno;
    DIR* stream = ::fdopendir(raw);
    if (stream == nullptr) {
        const int error = errno;
        ::close(raw);
        return Fail(error);
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back(Entry{name, KindOf(name)});
    }
    ::closedir(stream);
    return error == 0 ? 0 : Fail(error);
}

bool Directory::IsEmpty() const {
    std::vector<Entry> entries;
    return List(entries) == 0 && entries.empty();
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

int Directory::RemoveContents() const {
    std::vector<Entry> entries;
    int first = List(entries);
    for (const Entry& entry : entries) {
        const int error = RemoveTree(entry.name);
        if (first == 0 && error != 0 && error != ENOENT) first = error;
    }
    return first == 0 ? 0 : Fail(first);
}

int Directory::RemoveTree(const std::string& name) const {
    if (!IsOpen()) return NotOpen();
    const Kind kind = KindOf(name);
    if (kind == Kind::kMissing) return Fail(ENOENT);
    if (kind != Kind::kDirectory) return Unlink(name);
    const Directory sub = Open(name);
    if (!sub.IsOpen()) {
        // Swapped for something else since it was looked at: a link or a
        // file is removed itself, never what it points to.
        return errno == ENOTDIR || errno == ELOOP ? Unlink(name) : errno;
    }
    const int contents = sub.RemoveContents();
    const int self = RemoveDirectory(name);
    return contents != 0 ? Fail(contents) : self;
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

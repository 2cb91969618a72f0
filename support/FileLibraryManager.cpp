#include "support/FileLibraryManager.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "support/DateTime.h"
#include "support/Logger.h"
#include "support/ScopedFinally.h"
#include "support/WorkingPath.h"

namespace fs = boost::filesystem;

namespace {

constexpr const char* kTimestampExtension = ".timestamp";
constexpr std::size_t kTimestampDigits = 14;  // yyyymmddhhmmss
// Temporary files, copies and backups: four groups of four hex digits.
constexpr const char* kUniqueNameModel = "%%%%-%%%%-%%%%-%%%%";
// A file is created as std::ofstream would; directories and moved data get
// rwx for all added, timestamp files rw for all.
constexpr mode_t kCreateMode = 0666;
constexpr mode_t kTimestampPermissions = 0666;
constexpr std::size_t kCopyChunk = 64 * 1024;

bool IsTextExtension(const fs::path& file) {
    static const std::array<std::string, 6> kTextExtensions = {".xml", ".cpb", ".json",
                                                               ".txt", ".ini", ".plist"};
    const std::string extension = file.extension().string();
    return std::find(kTextExtensions.begin(), kTextExtensions.end(), extension) !=
           kTextExtensions.end();
}

std::string PaddedTimestamp(const zelko::String& timestamp) {
    std::string text = timestamp.ToPathString();
    if (text.size() < kTimestampDigits) text.resize(kTimestampDigits, '0');
    return text;
}

std::string TimestampText(const zelko::String* timestamp) {
    if (timestamp != nullptr) return PaddedTimestamp(*timestamp);
    return Narrow(DateTime::Now().ToCompactWString(), "?");
}

using zelko::Directory;

// A name reached through its directory's descriptor: every directory of the
// library and the temp directory can be renamed and replaced by any user,
// so nothing below the working directory is named by a path. The path is
// kept for messages.
struct Place {
    Directory parent;
    std::string name;
    fs::path path;
};

Place PlaceOf(const fs::path& path) {
    return Place{OpenBelowWorkingPath(path.parent_path().string()), path.filename().string(), path};
}

// A fresh name in the working temp directory (made once per process).
Place NewTempName() {
    return PlaceOf(fs::path(GetWorkingTempPath()) / fs::unique_path(kUniqueNameModel));
}

std::string ErrorText(int error) {
    return boost::system::error_code(error, boost::system::system_category()).message();
}

void ThrowOnError(int error, const char* operation, const fs::path& path) {
    if (error != 0) zelko::ThrowFileSystemError(operation, path.string(), error);
}

// The entries of dir. Throws boost::filesystem::filesystem_error when it
// cannot be opened or listed.
std::vector<Directory::Entry> ListOf(const Directory& dir, const fs::path& path) {
    std::vector<Directory::Entry> entries;
    const int error = dir.IsOpen() ? dir.List(entries) : dir.Error();
    ThrowOnError(error, "boost::filesystem::directory_iterator::construct", path);
    return entries;
}

// The first entry whose extension is `extension` (any kind), or "".
std::string FirstWithExtension(const std::vector<Directory::Entry>& entries,
                               const std::string& extension) {
    for (const Directory::Entry& entry : entries) {
        if (fs::path(entry.name).extension().string() == extension) return entry.name;
    }
    return std::string();
}

// Rights are added through a descriptor of the name itself: an entry is
// renamed into a directory every user may write, and a link swapped in for
// it must not lend its target rwx for all.
void AddAllPermissions(const Directory& parent, const std::string& name, Directory::Kind kind,
                       const fs::path& path) {
    ThrowOnError(parent.AddPermissionsOf(name, 0777, kind), "boost::filesystem::permissions", path);
}

bool SameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Moves what lies at `name` in `dir` into the temp directory under a fresh
// name, as an old entry is set aside, and logs it: another user put it
// there, in place of what the store moved. True once it has gone.
bool SetAside(const Directory& dir, const std::string& name, const fs::path& path) noexcept {
    try {
        const Place aside = NewTempName();
        const int error = dir.Rename(name, aside.parent, aside.name);
        if (error != 0) {
            ZLOG("error: ", error, ", ", ErrorText(error), " file: ", path);
            return false;
        }
        ZLOG("not what was moved there, set aside: ", path, " as ", aside.path);
        return true;
    } catch (const std::exception& e) {
        ZLOG("error: ", e.what(), ". file: ", path);
    } catch (...) {
        ZLOG("error: unknown. file: ", path);
    }
    return false;
}

// Gives the source of a failed store back: what lies at `name` in `in`
// goes back to the source's name only when it is the object the store
// moved there (`moved`, as lstat saw it at the source before the move).
// `in` can be written by every user, who may have renamed that object
// away and put anything of theirs at its name: that never goes to the
// source's name, which may lie in a directory no other user may write. It
// is set aside in temp instead, so that the name is free again and the old
// entry can still go back over it. True when the name is left as the store
// found it (the object moved back, set aside or gone).
bool GiveBack(const Directory& in, const std::string& name, const fs::path& path,
              const struct stat& moved, const Place& source) {
    struct stat there {};
    if (in.KindOf(name, &there) == Directory::Kind::kMissing) {
        ZLOG("error: ", ENOENT, ", ", ErrorText(ENOENT), " file: ", path);
        return true;
    }
    if (!SameObject(there, moved)) return SetAside(in, name, path);
    // The window left lies between that look and this rename: another user
    // who swaps their object in at the moved name then sends it to the
    // source's name. The look after the rename finds it there and sets it
    // aside as well. Where no other user may write the source's directory,
    // only this call changes that name between the rename and the look, so
    // the look is exact, and the object lies at the source's name only while
    // this call runs, before its caller has the source back. Where other
    // users may write it (the agent's own stores take their sources from
    // temp), they could put anything at that name themselves.
    const int error = in.Rename(name, source.parent, source.name);
    if (error != 0) {
        ZLOG("error: ", error, ", ", ErrorText(error), " file: ", path);
        return false;
    }
    struct stat back {};
    if (source.parent.KindOf(source.name, &back) != Directory::Kind::kMissing &&
        !SameObject(back, moved)) {
        SetAside(source.parent, source.name, source.path);
    }
    return true;
}

// The path in its generic form with repeated separators collapsed.
std::string PlainGeneric(const fs::path& path) {
    std::string out;
    for (char c : path.generic_string()) {
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    }
    return out;
}

std::length_error LargerThan(std::uintmax_t size, std::uintmax_t limit) {
    return std::length_error("file of " + std::to_string(size) + " bytes is larger than " +
                             std::to_string(limit));
}

// Copies what remains to be read from stream into the file behind fd.
void CopyRemaining(std::istream& stream, const zelko::FileDescriptor& fd, const std::string& file) {
    std::streambuf* in = stream.rdbuf();
    if (in == nullptr) return;
    std::vector<char> chunk(kCopyChunk);
    for (;;) {
        const std::streamsize n =
            in->sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (n <= 0) return;
        fd.WriteAll(chunk.data(), static_cast<std::size_t>(n), file);
    }
}

// Copies the regular file source into `directory` as `name`, never over an
// existing file. Throws.
void CopyInto(const fs::path& source, const Directory& directory, const std::string& name,
              const fs::path& target) {
    const Place from = PlaceOf(source);
    zelko::InputFileStream in;
    in.open(from.parent, from.name, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        zelko::ThrowFileSystemError("boost::filesystem::copy_file", source.string(), errno);
    }
    const zelko::FileDescriptor out =
        directory.OpenFile(name, O_WRONLY | O_CREAT | O_EXCL, kCreateMode);
    if (!out.IsOpen()) {
        zelko::ThrowFileSystemError("boost::filesystem::copy_file", target.string(), errno);
    }
    CopyRemaining(in, out, target.string());
}

}  // namespace

void FileLibraryManager::Init() {
    try {
        const std::string root = GetWorkingLibraryPath();
        const Directory made = MakeBelowWorkingPath(root);
        ThrowOnError(made.Error(), "boost::filesystem::create_directories", made.Path());
    } catch (const fs::filesystem_error& e) {
        ZLOG("error: ", e.code().value(), ", ", e.code().message());
    } catch (const std::exception& e) {
        ZLOG("error: ", e.what());
    } catch (...) {
        ZLOG("error: unknown");
    }
}

bool FileLibraryManager::CreateDirPath(const zelko::String& category, const zelko::String& name,
                                       fs::path& dir, bool create) {
    const fs::path path =
        fs::path(GetWorkingLibraryPath()) / category.ToPathString() / name.ToPathString();
    if (!create) {
        dir = path;
        return true;
    }
    try {
        // Each missing directory on the way is made through its parent's
        // descriptor; a link at any of them fails here.
        const Directory made = MakeBelowWorkingPath(path.string());
        ThrowOnError(made.Error(), "boost::filesystem::create_directories", made.Path());
        dir = path;
        return true;
    } catch (const fs::filesystem_error& e) {
        ZLOG("error: ", e.code().value(), ", ", e.what());
    } catch (...) {
        ZLOG("error: write: ", path);
    }
    return false;
}

zelko::InputFileStream FileLibraryManager::OpenFile(const fs::path& file, std::uintmax_t* size) {
    zelko::InputFileStream stream;
    try {
        const Place place = PlaceOf(file);
        struct stat st {};
        const Directory::Kind kind = place.parent.KindOf(place.name, &st);
        // A link to a regular file is tried as well, so that it shows as a
        // failed open: the open itself never follows it.
        if (kind == Directory::Kind::kRegularFile ||
            (kind == Directory::Kind::kLink &&
             place.parent.TargetKindOf(place.name) == Directory::Kind::kRegularFile)) {
            stream.open(place.parent, place.name,
                        IsTextExtension(file) ? std::ios::in : std::ios::in | std::ios::binary);
            if (size != nullptr) {
                *size = stream.is_open() ? stream.size() : static_cast<std::uintmax_t>(st.st_size);
            }
        }
    } catch (const fs::filesystem_error& e) {
        ZLOG("error: ", e.code().value(), ", ", e.code().message(), " file: ", file.string());
    } catch (const std::exception& e) {
        ZLOG("error: ", e.what(), ". file: ", file.string());
    } catch (...) {
        ZLOG("error: unknown. file: ", file.string());
    }
    return stream;
}

zelko::InputFileStream FileLibraryManager::OpenFile(const zelko::String& category,
                                                    const zelko::String& name,
                                                    const zelko::String& fileName,
                                                    std::uintmax_t* size) {
    fs::path dir;
    CreateDirPath(category, name, dir, false);
    return OpenFile(dir / fileName.ToPathString(), size);
}

zelko::InputFileStream FileLibraryManager::OpenFile(const fs::path& dir,
                                                    const zelko::String& extension,
                                                    std::uintmax_t* size, zelko::String* fileName) {
    const fs::path file = GetFilePath(dir, extension);
    if (file.empty()) return zelko::InputFileStream();
    zelko::InputFileStream stream = OpenFile(file, size);
    if (fileName != nullptr) *fileName = zelko::String(file.filename().string());
    return stream;
}

zelko::InputFileStream FileLibraryManager::OpenFile(const zelko::String& dir,
                                                    const zelko::String& extension,
                                                    std::uintmax_t* size, zelko::String* fileName) {
    return OpenFile(fs::path(dir.ToPathString()), extension, size, fileName);
}

zelko::InputFileStream FileLibraryManager::OpenFile(const zelko::String& category,
                                                    const zelko::String& name,
                                                    const zelko::String& extension,
                                                    std::uintmax_t* size, zelko::String* fileName) {
    fs::path dir;
    CreateDirPath(category, name, dir, false);
    return OpenFile(dir, extension, size, fileName);
}

fs::path FileLibraryManager::GetFilePath(const fs::path& dir, const zelko::String& extension) {
    if (dir.empty()) return fs::path();
    const std::string wanted = extension.ToPathString();
    try {
        const Directory opened = OpenBelowWorkingPath(dir.string());
        for (const Directory::Entry& entry : ListOf(opened, dir)) {
            const fs::path name(entry.name);
            if (!wanted.empty()) {
                if (name.extension().string() == wanted) return dir / name;
            } else if (entry.kind == Directory::Kind::kRegularFile &&
                       name.extension() != kTimestampExtension) {
                return dir / name;
            }
        }
    } catch (const fs::filesystem_error& e) {
        ZLOG("error: ", e.code().value(), ", ", e.code().message(), " file: ", dir);
    } catch (const std::exception& e) {
        ZLOG("error: ", e.what(), ". file: ", dir);
    } catch (...) {
        ZLOG("error: unknown. file: ", dir);
    }
    return fs::path();
}

bool FileLibraryManager::GetFilePath(const zelko::String& category, const zelko::String& name,
                                     const zelko::String& extension, fs::path& file) {
    fs::path dir;
    CreateDirPath(category, name, dir, false);
    file = GetFilePath(dir, extension);
    return !file.empty();
}

bool FileLibraryManager::GetFile(const zelko::String& category, const zelko::String& name,
                                 const zelko::String& extension, std::string& content,
                                 zelko::String* fileName, std::uintmax_t limit) {
    std::uintmax_t size = 0;
    zelko::InputFileStream stream = OpenFile(category, name, extension, &size, fileName);
    if (!stream.is_open() || !stream.good()) return false;
    // Any user can put a file of any size (a sparse one costs nothing) into
    // an entry: the size is judged before the read, and the read stops at
    // the limit whatever the file grows to meanwhile.
    if (size > limit) throw LargerThan(size, limit);
    std::string text;
    text.reserve(size + 1);
    std::vector<char> chunk(kCopyChunk);
    for (;;) {
        stream.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::size_t n = static_cast<std::size_t>(stream.gcount());
        if (n == 0) break;
        text.append(chunk.data(), n);
        if (text.size() > limit) throw LargerThan(text.size(), limit);
    }
    content = std::move(text);
    return true;
}

bool FileLibraryManager::CanReplace(const fs::path& dir, const zelko::String* timestamp) {
    if (timestamp == nullptr) return true;
    const Directory opened = OpenBelowWorkingPath(dir.string());
    for (const Directory::Entry& entry : ListOf(opened, dir)) {
        const fs::path name(entry.name);
        if (entry.kind == Directory::Kind::kRegularFile &&
            name.extension() == kTimestampExtension) {
            // Content older than the entry's own must not replace it.
            return name.stem().string() <= PaddedTimestamp(*timestamp);
        }
    }
    return true;
}

void FileLibraryManager::WriteTimestamp(const fs::path& dir, const zelko::String* timestamp) {
    const Directory opened = OpenBelowWorkingPath(dir.string());
    const std::string old = FirstWithExtension(ListOf(opened, dir), kTimestampExtension);
    if (!old.empty()) {
        const int error = opened.KindOf(old) == Directory::Kind::kDirectory
                              ? opened.RemoveDirectory(old)
                              : opened.Unlink(old);
        ThrowOnError(error, "boost::filesystem::remove", dir / old);
    }

    const std::string text = TimestampText(timestamp);
    fs::path name = text;
    name.replace_extension(kTimestampExtension);
    const fs::path file = dir / name;
    const zelko::FileDescriptor fd =
        opened.OpenFile(name.string(), O_WRONLY | O_CREAT | O_TRUNC, kCreateMode);
    if (!fd.IsOpen()) zelko::ThrowFileSystemError("WriteTimestamp", file.string(), errno);
    const std::string bytes = Narrow(zelko::String(text).Text(), "?");
    fd.WriteAll(bytes.data(), bytes.size(), file.string());
    fd.AddPermissions(kTimestampPermissions, file.string());
}

fs::path FileLibraryManager::RenameFile(const fs::path& dest, const fs::path& source,
                                        const zelko::String* timestamp, bool force) {
    fs::path result;
    Place backup;
    try {
        const Place from = PlaceOf(source);
        Place to = PlaceOf(dest);
        // A link as the source is judged by what it points at, and then
        // moved as the link itself: the rights added after the move are
        // refused on it, so the store fails without touching the target, and
        // the link goes back.
        const Directory::Kind sourceKind = from.parent.TargetKindOf(from.name);
        if (sourceKind == Directory::Kind::kMissing) return result;
        // The entry directory made here while nothing has been moved into it.
        bool madeEmpty = false;
        // Whether the entry directory a file source is moved into was made
        // here.
        bool madeEntry = false;
        Directory entry;
        // Where the source lies once moved (in `entry` or at the entry's own
        // name), and what it is (lstat): a store that fails after the move
        // gives the source back, so that the old entry can go back in its
        // place.
        const Directory* movedIn = nullptr;
        std::string movedName;
        fs::path movedPath;
        struct stat moved {};
        // Undoes a failed store: the source goes back where it was, the old
        // entry goes back (over the empty entry made here, if any), that entry
        // goes when nothing went back, and so does an empty file at the name.
        // Nothing else there is removed: it is the entry the move filled (when
        // the source could not go back) or what the store found, and an rmdir
        // of it could only fail, after taking the parent's lock, which any
        // user may hold.
        const zelko::scoped_finally cleanup([&] {
            if (!result.empty()) return;
            if (movedIn != nullptr && GiveBack(*movedIn, movedName, movedPath, moved, from) &&
                movedIn == &entry) {
                madeEmpty = madeEntry;
            }
            bool putBack = false;
            if (!backup.name.empty() &&
                backup.parent.KindOf(backup.name) != Directory::Kind::kMissing) {
                // An empty one (SetFile makes it for a new entry) goes instead:
                // a failed store leaves no empty entry.
                if (!backup.parent.Open(backup.name).IsEmpty() ||
                    backup.parent.RemoveDirectory(backup.name) != 0) {
                    const int error = backup.parent.Rename(backup.name, to.parent, to.name);
                    if (error != 0)
                        ZLOG("error: ", error, ", ", ErrorText(error), " file: ", backup.path);
                    putBack = error == 0;
                }
            }
            if (madeEmpty && !putBack) to.parent.RemoveDirectory(to.name);
            struct stat st {};
            if (to.parent.KindOf(to.name, &st) == Directory::Kind::kRegularFile &&
                st.st_size == 0) {
                to.parent.Unlink(to.name);
            }
        });

        struct stat st {};
        const Directory::Kind destKind = to.parent.KindOf(to.name, &st);
        const bool emptyFile = destKind == Directory::Kind::kRegularFile && st.st_size == 0;
        if (destKind == Directory::Kind::kDirectory ||
            (destKind != Directory::Kind::kMissing && !emptyFile)) {
            if (dest == source.parent_path()) {
                WriteTimestamp(dest, timestamp);
                result = dest;
                return result;
            }
            if (!CanReplace(dest, timestamp) && !force) return result;
            Place aside = NewTempName();
            ThrowOnError(to.parent.Rename(to.name, aside.parent, aside.name),
                         "boost::filesystem::rename", dest);
            backup = std::move(aside);
        }

        from.parent.KindOf(from.name, &moved);
        if (sourceKind == Directory::Kind::kDirectory) {
            ThrowOnError(from.parent.Rename(from.name, to.parent, to.name),
                         "boost::filesystem::rename", source);
            movedIn = &to.parent;
            movedName = to.name;
            movedPath = dest;
            AddAllPermissions(to.parent, to.name, Directory::Kind::kDirectory, dest);
        } else if (sourceKind == Directory::Kind::kRegularFile) {
            to.parent = MakeBelowWorkingPath(dest.parent_path().string());
            entry = to.parent.Make(to.name, 0, &madeEmpty);
            madeEntry = madeEmpty;
            ThrowOnError(entry.Error(), "boost::filesystem::create_directories", dest);
            ThrowOnError(entry.AddPermissions(0777), "boost::filesystem::permissions", dest);
            ThrowOnError(from.parent.Rename(from.name, entry, from.name),
                         "boost::filesystem::rename", source);
            madeEmpty = false;
            movedIn = &entry;
            movedName = from.name;
            movedPath = dest / source.filename();
            AddAllPermissions(entry, from.name, Directory::Kind::kRegularFile, movedPath);
        } else {
            return result;
        }
        // Stored: what fails from here on leaves the source where it went.
        // The old entry goes before the timestamp file is written, so a
        // store that fails at its timestamp (a full disk, another user's
        // directory at the file's name) keeps the new data in the entry, the
        // old entry gone, and reports its failure.
        movedIn = nullptr;

        if (!backup.name.empty() &&
            backup.parent.KindOf(backup.name) != Directory::Kind::kMissing) {
            // Through the temp directory's descriptor and the backup's own:
            // a link swapped in at the backup's name never leads the removal
            // out of the backup.
            const int error = backup.parent.RemoveTree(backup.name);
            if (error != 0) ZLOG("error: ", error, ", ", ErrorText(error), " file: ", backup.path);
        }
        backup = Place();
        WriteTimestamp(dest, timestamp);
        result = dest;
    } catch (const fs::filesystem_error& e) {
        ZLOG("error: ", e.code().value(), ", ", e.code().message(), " dest: ", dest,
             " src: ", source);
    } catch (const std::exception& e) {
        ZLOG("error: ", e.what(), ". dest: ", dest, " src: ", source);
    } catch (...) {
        ZLOG("error: unknown. dest: ", dest, " src: ", source);
    }
    return result;
}

fs::path FileLibraryManager::SetFile(const zelko::String& category, const zelko::String& name,
                                     const fs::path& source, bool copy,
                                     const zelko::String* timestamp, bool force) {
    fs::path dest;
    if (!CreateDirPath(category, name, dest, true)) return fs::path();
    fs::path src = source;
    Place copyDir;
    fs::path result;
    try {
        if (copy) {
            copyDir = NewTempName();
            const Directory made = copyDir.parent.Make(copyDir.name, 0777);
            ThrowOnError(made.Error(), "boost::filesystem::create_directories", copyDir.path);
            const fs::path target = copyDir.path / src.filename();
            CopyInto(src, made, src.filename().string(), target);
            AddAllPermissions(made, src.filename().string(), Directory::Kind::kRegularFile, target);
            src = target;
        }
        result = RenameFile(dest, src, timestamp, force);
    } catch (const std::exception& e) {
        ZLOG("error : ", e.what(), ", file : ", PlainGeneric(src));
        result.clear();
    } catch (...) {
        ZLOG("error file : ", PlainGeneric(src));
        result.clear();
    }
    if (!copyDir.name.empty()) copyDir.parent.RemoveTree(copyDir.name);
    return result;
}

fs::path FileLibraryManager::StoreTemporary(const zelko::String& category,
                                            const zelko::String& name, const ContentWriter& write,
                                            const zelko::String* timestamp) {
    const Place tmp = NewTempName();
    // Armed before the write, so a partial file never stays behind.
    const zelko::scoped_finally cleanup([&tmp] {
        if (tmp.parent.KindOf(tmp.name) != Directory::Kind::kMissing) {
            const int error = tmp.parent.Unlink(tmp.name);
            if (error != 0) ZLOG("error: ", error, ", ", ErrorText(error), " file: ", tmp.path);
        }
    });
    {
        const zelko::FileDescriptor fd =
            tmp.parent.OpenFile(tmp.name, O_WRONLY | O_CREAT | O_TRUNC, kCreateMode);
        if (!fd.IsOpen()) {
            throw std::system_error(errno, std::generic_category(), "open " + tmp.path.string());
        }
        // A short file must not replace the entry: a failed write throws.
        write(fd, tmp.path.string());
    }
    return SetFile(category, name, tmp.path, false, timestamp, false);
}

fs::path FileLibraryManager::SetFile(const zelko::String& category, const zelko::String& name,
                                     const std::vector<char>& data,
                                     const zelko::String* timestamp) {
    try {
        return StoreTemporary(
            category, name,
            [&data](const zelko::FileDescriptor& fd, const std::string& file) {
                fd.WriteAll(data.data(), data.size(), file);
            },
            timestamp);
    } catch (const std::exception& e) {
        ZLOG("error: ", e.what(), ". file: ", category, " / ", name);
    } catch (...) {
        ZLOG("error: unknown. file: ", category, "/", name);
    }
    return fs::path();
}

fs::path FileLibraryManager::SetFile(const zelko::String& category, const zelko::String& name,
                                     std::istream* stream, const zelko::String* timestamp) {
    if (stream == nullptr) return fs::path();
    try {
        return StoreTemporary(
            category, name,
            [stream](const zelko::FileDescriptor& fd, const std::string& file) {
                CopyRemaining(*stream, fd, file);
            },
            timestamp);
    } catch (const std::exception& e) {
        ZLOG("error: ", e.what(), ". file: ", category, "/", name);
    } catch (...) {
        ZLOG("error: unknown. file: ", category, "/", name);
    }
    return fs::path();
}

void FileLibraryManager::RemoveFile(const zelko::String& category, const zelko::String& name) {
    fs::path dir;
    CreateDirPath(category, name, dir, false);
    try {
        const Place place = PlaceOf(dir);
        // A missing category is a missing entry; a link in its place is not.
        if (!place.parent.IsOpen() && place.parent.Error() != ENOENT) {
            zelko::ThrowFileSystemError("boost::filesystem::remove_all", dir.string(),
                                        place.parent.Error());
        }
        if (place.parent.KindOf(place.name) != Directory::Kind::kMissing) {
            ThrowOnError(place.parent.RemoveTree(place.name), "boost::filesystem::remove_all", dir);
        }
    } catch (const fs::filesystem_error& e) {
        ZLOG("error: ", e.code().value(), ", ", e.code().message(), " file: ", dir);
    } catch (const std::exception& e) {
        ZLOG("error: ", e.what(), ". file: ", dir);
    } catch (...) {
        ZLOG("error: unknown. file: ", dir);
    }
}

void FileLibraryManager::ClearTemp() {
    const Place temp = PlaceOf(fs::path(GetWorkingTempPath()));
    const Directory opened = temp.parent.Open(temp.name);
    if (opened.IsOpen() && !opened.IsEmpty()) temp.parent.RemoveTree(temp.name);
}

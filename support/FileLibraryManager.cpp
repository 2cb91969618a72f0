#include "support/FileLibraryManager.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <iterator>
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

fs::path UniqueTempPath() {
    return fs::path(GetWorkingTempPath()) / fs::unique_path(kUniqueNameModel);
}

// Rights are added through a descriptor: an entry is renamed into a
// directory every user may write, and a link swapped in for it must not
// lend its target rwx for all.
void AddAllPermissionsToDirectory(const fs::path& path) {
    zelko::FileDescriptor::AddPermissionsNoFollow(path.string(), 0777,
                                                  zelko::FileDescriptor::Kind::kDirectory);
}

void AddAllPermissionsToFile(const fs::path& path) {
    zelko::FileDescriptor::AddPermissionsNoFollow(path.string(), 0777,
                                                  zelko::FileDescriptor::Kind::kRegularFile);
}

// The path in its generic form with repeated separators collapsed.
std::string PlainGeneric(const fs::path& path) {
    std::string out;
    for (char c : path.generic_string()) {
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    }
    return out;
}

void RemoveQuietly(const fs::path& path) {
    if (path.empty()) return;
    boost::system::error_code ec;
    if (fs::exists(path, ec)) fs::remove_all(path, ec);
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

}  // namespace

void FileLibraryManager::Init() {
    try {
        const fs::path root = GetWorkingLibraryPath();
        if (!fs::exists(root)) {
            fs::create_directories(root);
            AddAllPermissionsToDirectory(root);
        }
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
        if (!fs::exists(path)) {
            fs::create_directories(path);
            AddAllPermissionsToDirectory(path);
        }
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
        if (fs::is_regular_file(file)) {
            stream.open(file.string(),
                        IsTextExtension(file) ? std::ios::in : std::ios::in | std::ios::binary);
            if (size != nullptr) *size = stream.is_open() ? stream.size() : fs::file_size(file);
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
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            const fs::path& path = entry.path();
            if (!wanted.empty()) {
                if (path.extension().string() == wanted) return path;
            } else if (fs::is_regular_file(path) && path.extension() != kTimestampExtension) {
                return path;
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
                                 zelko::String* fileName) {
    std::uintmax_t size = 0;
    zelko::InputFileStream stream = OpenFile(category, name, extension, &size, fileName);
    if (!stream.is_open() || !stream.good()) return false;
    std::string text;
    text.reserve(size + 1);
    text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    content = std::move(text);
    return true;
}

bool FileLibraryManager::CanReplace(const fs::path& dir, const zelko::String* timestamp) {
    if (timestamp == nullptr) return true;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const fs::path& path = entry.path();
        if (fs::is_regular_file(path) && path.extension() == kTimestampExtension) {
            // Content older than the entry's own must not replace it.
            return path.stem().string() <= PaddedTimestamp(*timestamp);
        }
    }
    return true;
}

void FileLibraryManager::WriteTimestamp(const fs::path& dir, const zelko::String* timestamp) {
    const fs::path old = GetFilePath(dir, zelko::String(kTimestampExtension));
    if (!old.empty()) fs::remove(old);

    const std::string text = TimestampText(timestamp);
    fs::path file = dir / text;
    file.replace_extension(kTimestampExtension);
    const zelko::FileDescriptor fd = zelko::FileDescriptor::OpenRegular(
        file.string(), O_WRONLY | O_CREAT | O_TRUNC, kCreateMode);
    if (!fd.IsOpen()) {
        throw fs::filesystem_error(
            "WriteTimestamp", file,
            boost::system::error_code(errno, boost::system::system_category()));
    }
    const std::string bytes = Narrow(zelko::String(text).Text(), "?");
    fd.WriteAll(bytes.data(), bytes.size(), file.string());
    fd.AddPermissions(kTimestampPermissions, file.string());
}

fs::path FileLibraryManager::RenameFile(const fs::path& dest, const fs::path& source,
                                        const zelko::String* timestamp, bool force) {
    fs::path result;
    fs::path backup;
    try {
        if (!fs::exists(source)) return result;
        // Puts the old entry back when the new one did not take its place.
        const zelko::scoped_finally cleanup([&] {
            boost::system::error_code ec;
            if (!backup.empty() && fs::exists(backup, ec)) {
                fs::rename(backup, dest, ec);
                if (ec) ZLOG("error: ", ec.value(), ", ", ec.message(), " file: ", backup);
            }
            if (fs::exists(dest, ec) && fs::is_empty(dest, ec) && !ec) fs::remove(dest, ec);
        });

        if (fs::is_directory(dest) || (fs::exists(dest) && !fs::is_empty(dest))) {
            if (dest == source.parent_path()) {
                WriteTimestamp(dest, timestamp);
                result = dest;
                return result;
            }
            if (!CanReplace(dest, timestamp) && !force) return result;
            backup = UniqueTempPath();
            fs::rename(dest, backup);
        }

        if (fs::is_directory(source)) {
            fs::rename(source, dest);
            AddAllPermissionsToDirectory(dest);
        } else if (fs::is_regular_file(source)) {
            fs::create_directories(dest);
            AddAllPermissionsToDirectory(dest);
            const fs::path moved = dest / source.filename();
            fs::rename(source, moved);
            AddAllPermissionsToFile(moved);
        } else {
            return result;
        }

        if (!backup.empty() && fs::exists(backup)) {
            boost::system::error_code ec;
            fs::remove_all(backup, ec);
            if (ec) ZLOG("error: ", ec.value(), ", ", ec.message(), " file: ", backup);
        }
        backup.clear();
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
    fs::path copyDir;
    fs::path result;
    try {
        if (copy) {
            copyDir = UniqueTempPath();
            fs::create_directories(copyDir);
            AddAllPermissionsToDirectory(copyDir);
            const fs::path target = copyDir / src.filename();
            fs::copy_file(src, target, fs::copy_options::none);
            AddAllPermissionsToFile(target);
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
    RemoveQuietly(copyDir);
    return result;
}

fs::path FileLibraryManager::StoreTemporary(const zelko::String& category,
                                            const zelko::String& name, const ContentWriter& write,
                                            const zelko::String* timestamp) {
    const fs::path tmp = UniqueTempPath();
    // Armed before the write, so a partial file never stays behind.
    const zelko::scoped_finally cleanup([&tmp] {
        boost::system::error_code ec;
        if (fs::exists(tmp, ec)) {
            fs::remove(tmp, ec);
            if (ec) ZLOG("error: ", ec.value(), ", ", ec.message(), " file: ", tmp);
        }
    });
    {
        const zelko::FileDescriptor fd = zelko::FileDescriptor::OpenRegular(
            tmp.string(), O_WRONLY | O_CREAT | O_TRUNC, kCreateMode);
        if (!fd.IsOpen()) {
            throw std::system_error(errno, std::generic_category(), "open " + tmp.string());
        }
        // A short file must not replace the entry: a failed write throws.
        write(fd, tmp.string());
    }
    return SetFile(category, name, tmp, false, timestamp, false);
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
        if (fs::exists(dir)) fs::remove_all(dir);
    } catch (const fs::filesystem_error& e) {
        ZLOG("error: ", e.code().value(), ", ", e.code().message(), " file: ", dir);
    } catch (const std::exception& e) {
        ZLOG("error: ", e.what(), ". file: ", dir);
    } catch (...) {
        ZLOG("error: unknown. file: ", dir);
    }
}

void FileLibraryManager::ClearTemp() {
    const fs::path temp = GetWorkingTempPath();
    if (fs::exists(temp) && !fs::is_empty(temp)) {
        boost::system::error_code ec;
        fs::remove_all(temp, ec);
    }
}

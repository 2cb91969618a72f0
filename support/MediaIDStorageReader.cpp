#include "support/MediaIDStorageReader.h"

#include <fcntl.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <system_error>

#include "support/FileDescriptor.h"
#include "support/FileLibraryManager.h"
#include "support/Logger.h"
#include "support/PrinterKey.h"
#include "support/WorkingPath.h"

namespace fs = boost::filesystem;

const zelko::String MediaIDStorageReader::kCategory(L"MediaIDManager");

namespace {

constexpr const char* kLockSuffix = "_Lock";
constexpr const char* kSeparator = ",";
constexpr std::chrono::seconds kLockLimit{5};
constexpr mode_t kLockFileMode = 0666;
// Far more than any list this store writes (51 IDs take under 600 bytes):
// a larger data file was put into the shared entry by someone else, and is
// not read.
constexpr std::uintmax_t kLargestStoredText = 64 * 1024;

// temp/MediaIDManager, made once per process.
const std::string& LockDirectory() {
    static const std::string dir = [] {
        const std::string path =
            (fs::path(GetWorkingTempPath()) / MediaIDStorageReader::kCategory.ToPathString())
                .string();
        try {
            const zelko::Directory made = MakeBelowWorkingPath(path);
            if (!made.IsOpen()) {
                throw std::system_error(made.Error(), std::generic_category(), "create " + path);
            }
        } catch (const std::exception& e) {
            ZLOG("Error directory: ", path, " ", e.what());
        } catch (...) {
            ZLOG("Error directory: ", path);
        }
        return path;
    }();
    return dir;
}

// The lock directory, walked from the working directory each time: it can
// be renamed and replaced by any user, and a link there is the lock's
// failure, never a step into its target.
zelko::Directory OpenLockDirectory() {
    const std::string& path = LockDirectory();
    zelko::Directory dir = OpenBelowWorkingPath(path);
    if (!dir.IsOpen())
        throw std::system_error(dir.Error(), std::generic_category(), "open " + path);
    return dir;
}

// The lock file holds the printer key, for whoever looks at the directory.
void CreateLockFileIfMissing(const zelko::Directory& dir, const std::string& lockName,
                             const std::string& lockPath, const zelko::String& name) {
    if (dir.KindOf(lockName) != zelko::Directory::Kind::kMissing) return;
    const zelko::FileDescriptor fd =
        dir.OpenFile(lockName, O_WRONLY | O_CREAT | O_TRUNC, kLockFileMode);
    if (!fd.IsOpen()) throw std::system_error(errno, std::generic_category(), "create " + lockPath);
    const std::string text = Narrow(name.Text(), "?");
    fd.WriteAll(text.data(), text.size(), lockPath);
}

// The system's message alone for a failed call: the lock path is logged
// beside it already.
std::string FailureText(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const std::system_error*>(&e)) {
        return failure->code().message();
    }
    if (const auto* failure = dynamic_cast<const boost::system::system_error*>(&e)) {
        return failure->code().message();
    }
    return e.what();
}

// Whole seconds of UTC now plus the limit: the wait lasts 4 to 5 seconds.
std::chrono::system_clock::time_point LockDeadline() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + kLockLimit;
}

}  // namespace

MediaIDStorageReader::MediaIDStorageReader(const zelko::String& name) : name(name) {}

MediaIDStorageReader::~MediaIDStorageReader() = default;

std::vector<std::uint32_t> MediaIDStorageReader::ParseIDs(const std::string& text) {
    const std::vector<std::string> pieces = SplitAny(text, kSeparator);
    std::vector<std::uint32_t> ids;
    ids.reserve(pieces.size());
    for (const std::string& piece : pieces) {
        ids.push_back(static_cast<std::uint32_t>(std::stoul(piece, nullptr, 10)));
    }
    return ids;
}

bool MediaIDStorageReader::Init() {
    if (!loadedIDs.empty()) return true;
    // The key becomes a path component of the store and of its lock file.
    if (!IsSafePrinterKey(name, __func__)) return false;

    if (!locked) {
        const std::string lockName = name.ToPathString() + kLockSuffix;
        const std::string lockPath = (fs::path(LockDirectory()) / lockName).string();
        try {
            const zelko::Directory dir = OpenLockDirectory();
            CreateLockFileIfMissing(dir, lockName, lockPath, name);
            zelko::ProcessFileLock candidate(dir, lockName, lockPath);
            if (!candidate.TimedLock(LockDeadline())) {
                ZLOG("Error file lock: ", lockPath);
                return false;
            }
            ZLOG("Read: ", lockPath);
            lock = std::move(candidate);
            locked = true;
        } catch (const std::exception& e) {
            ZLOG("Error file: ", lockPath, " ", FailureText(e));
            return false;
        } catch (...) {
            ZLOG("Error file: ", lockPath);
            return false;
        }
    }

    // A stored text that cannot be used is kept as it is: the caller gets
    // "not usable", and nothing is written over it.
    unparsable = false;
    try {
        std::string text;
        if (!FileLibraryManager().GetFile(kCategory, name, zelko::String(), text, nullptr,
                                          kLargestStoredText)) {
            return false;
        }
        loadedIDs = ParseIDs(text);
        return true;
    } catch (const std::exception& e) {
        ZLOG("Error media IDs: ", name, " ", e.what(), "; stored list kept");
    } catch (...) {
        ZLOG("Error media IDs: ", name, "; stored list kept");
    }
    unparsable = true;
    loadedIDs.clear();
    return false;
}

const std::vector<std::uint32_t>& MediaIDStorageReader::GetMediaIDs() {
    Init();
    return loadedIDs;
}

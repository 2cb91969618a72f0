#include "support/WorkingPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <system_error>

#include "support/Directory.h"
#include "support/Logger.h"

namespace fs = boost::filesystem;

namespace {

constexpr const char* kWorkingPath = "/usr/local/share/Zelko/Corvane/";
constexpr const char* kTSRWorkingPath = "/usr/local/share/Zelko/Zelko Tessaria/";

std::mutex& OverrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& OverridePath() {
    static std::string path;
    return path;
}

// The fault may be met on any thread while the others still use the logger,
// the ZeroMQ context and every other static object: end without running a
// destructor under them. The log line is already in its file; the console
// text is flushed here because _exit would drop it. Only the two output
// streams are flushed: flushing every stream would wait for standard
// input's lock, which the main thread holds while it waits for a line.
[[noreturn]] void EndProcess() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(-1);
}

// The working directory's `leaf`, made when missing with 0777 added (through
// its descriptor, and only when made here: an entry already in its place,
// a link to one included, is left as it is for later walks to refuse; a
// dangling link is an entry that cannot be made). False (and `result`
// still set) on a file-system error.
bool MakeSubdirectory(const std::string& leaf, std::string& result) {
    const std::string work = GetWorkingPath();
    result = (fs::path(work) / leaf).string();
    const zelko::Directory dir = zelko::Directory::OpenTrusted(work);
    if (!dir.IsOpen()) return false;
    if (dir.TargetKindOf(leaf) != zelko::Directory::Kind::kMissing) return true;
    return dir.Make(leaf, 0777).IsOpen();
}

}  // namespace

std::string GetWorkingPath() {
    std::string path = kWorkingPath;
    {
        std::lock_guard<std::mutex> lock(OverrideMutex());
        if (!OverridePath().empty()) path = OverridePath();
    }
    if (fs::exists(fs::status(path))) return path;
    std::cerr << path << " does not exists." << std::endl;
    ZLOG("error: ", path, " does not exists.");
    EndProcess();
}

std::string GetTSRWorkingPath() {
    const std::string path = kTSRWorkingPath;
    if (fs::exists(fs::status(path))) return path;
    std::cerr << path << " does not exists." << std::endl;
    ZLOG("error: ", path, " does not exists.");
    return std::string();
}

std::string GetWorkingTempPath() {
    static const std::string path = [] {
        std::string result;
        if (!MakeSubdirectory("temp", result)) {
            ZLOG("error: ", result, " does not exists.");
            EndProcess();
        }
        return result;
    }();
    return path;
}

std::string GetWorkingLibraryPath() {
    static const std::string path = [] {
        std::string result;
        if (!MakeSubdirectory("library", result)) ZLOG("error: ", result, " does not exists.");
        return result;
    }();
    return path;
}

zelko::Directory OpenWorkingDirectory() { return zelko::Directory::OpenTrusted(GetWorkingPath()); }

zelko::Directory OpenBelowWorkingPath(const std::string& path) {
    return zelko::Directory::OpenPath(path, GetWorkingPath());
}

zelko::Directory MakeBelowWorkingPath(const std::string& path) {
    return zelko::Directory::MakePath(path, GetWorkingPath(), 0777);
}

namespace testing_only {
void SetWorkingPathForTesting(const std::string& path) {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    OverridePath() = path;
}
}  // namespace testing_only

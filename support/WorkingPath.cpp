#include "support/WorkingPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <system_error>

#include "support/FileDescriptor.h"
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

// Adds 0777 to the new directory's mode through a descriptor, so a link
// planted in its place in the shared working directory is never followed.
// Throws std::system_error.
void AddAllPermissions(const std::string& path) {
    const zelko::FileDescriptor dir =
        zelko::FileDescriptor::OpenNoFollow(path, O_RDONLY | O_DIRECTORY);
    if (!dir.IsOpen()) throw std::system_error(errno, std::generic_category(), "open " + path);
    dir.AddPermissions(0777, path);
}

// The working directory's `leaf`, made when missing. False (and `result`
// still set) on a file-system error.
bool MakeSubdirectory(const std::string& leaf, std::string& result) {
    const fs::path path = fs::path(GetWorkingPath()) / leaf;
    result = path.string();
    try {
        if (!fs::exists(path)) {
            fs::create_directory(path);
            AddAllPermissions(result);
        }
        return true;
    } catch (const fs::filesystem_error&) {
    } catch (const std::system_error&) {
    }
    return false;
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

namespace testing_only {
void SetWorkingPathForTesting(const std::string& path) {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    OverridePath() = path;
}
}  // namespace testing_only

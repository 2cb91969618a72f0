#include "support/WorkingPath.h"

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <iostream>
#include <mutex>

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

// Appends `leaf`, making the directory (0777 added) when missing.
bool MakeSubdirectory(const std::string& leaf, std::string& result) {
    const fs::path path = fs::path(GetWorkingPath()) / leaf;
    result = path.string();
    try {
        if (!fs::exists(path)) {
            fs::create_directory(path);
            fs::permissions(path, fs::add_perms | fs::all_all);
        }
        return true;
    } catch (const fs::filesystem_error&) {
        ZLOG("error: ", result, " does not exists.");
        return false;
    }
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
    std::exit(-1);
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
        if (!MakeSubdirectory("temp", result)) std::exit(-1);
        return result;
    }();
    return path;
}

std::string GetWorkingLibraryPath() {
    static const std::string path = [] {
        std::string result;
        MakeSubdirectory("library", result);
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

#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <string>

#include "support/WorkingPath.h"

namespace testutil {

// A fresh directory under the system temp directory, removed at exit.
inline std::string MakeScratchDirectory(const char* tag) {
    std::string pattern = (boost::filesystem::temp_directory_path() / tag).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// Points the working directory of the process at a scratch directory.
inline const std::string& UseScratchWorkingDirectory() {
    // Never freed: the exit handler still needs it after static destructors.
    static const std::string* dir = [] {
        auto* d = new std::string(MakeScratchDirectory("verrin-work") + "/");
        testing_only::SetWorkingPathForTesting(*d);
        std::atexit([] {
            boost::system::error_code ec;
            boost::filesystem::remove_all(*dir, ec);
        });
        return d;
    }();
    return *dir;
}

}  // namespace testutil

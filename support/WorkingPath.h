#pragma once

#include <string>

// "/usr/local/share/Zelko/Corvane/". When the directory is missing, writes
// the path and " does not exists." to standard error and to the log, then
// ends the process at once (_exit(-1), status 255) without running static
// destructors, on whatever thread it is called; every path and the agent
// identity depend on it.
std::string GetWorkingPath();

// "/usr/local/share/Zelko/Zelko Tessaria/", or "" when it is missing.
std::string GetTSRWorkingPath();

// The working directory's "temp", made (mode 0777 added) on first use; when
// it cannot be made, logs it and ends the process as GetWorkingPath does.
// Computed once per process.
std::string GetWorkingTempPath();

// The working directory's "library", made on first use; a failure is only
// logged. Computed once per process.
std::string GetWorkingLibraryPath();

namespace testing_only {
// Unit tests point the working directory at a scratch directory (with a
// final "/"). Call before anything asks for a working path. The programs
// never call this.
void SetWorkingPathForTesting(const std::string& path);
}  // namespace testing_only

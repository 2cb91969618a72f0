#pragma once

#include <string>

#include "support/Directory.h"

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

// The working directory, opened as the agent's own (GetWorkingPath, with
// its end when missing): every directory below it is walked from here.
zelko::Directory OpenWorkingDirectory();
// `path`, at or below the working directory, walked from it with no link
// followed below it (zelko::Directory::OpenPath); a path elsewhere is
// walked from "/".
zelko::Directory OpenBelowWorkingPath(const std::string& path);
// The same, making each missing directory below the working directory with
// rwx for all added (zelko::Directory::MakePath).
zelko::Directory MakeBelowWorkingPath(const std::string& path);

namespace testing_only {
// Unit tests point the working directory at a scratch directory (with a
// final "/"). Call before anything asks for a working path. The programs
// never call this.
void SetWorkingPathForTesting(const std::string& path);
}  // namespace testing_only

#pragma once

#include <string>

// The communication library's own trace, apart from the agent's log. Each
// call appends one line to "/tmp/Zelko/Pelok/log.txt" while the directory
// "/tmp/Zelko/Pelok" exists; nothing is written otherwise, and nothing ever
// creates the directory, so making or removing it switches the trace on and
// off at once. The line:
//   "[YYYY/MM/DD(Www) hh:mm:ss] function(line) : message\n"
// in local time. A line that cannot be written is lost silently.
//
// Lock order: the trace mutex is a leaf; it is held for one line.
void PelokLog(const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define PELOK_LOG(...) PelokLog(__func__, __LINE__, __VA_ARGS__)

namespace testing_only {
// Unit tests move the trace directory into a scratch directory. The programs
// never call this.
void SetPelokLogDirectoryForTesting(const std::string& directory);
}  // namespace testing_only

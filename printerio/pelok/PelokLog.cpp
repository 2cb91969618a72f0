#include "printerio/pelok/PelokLog.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "support/Directory.h"
#include "support/FileDescriptor.h"

namespace {

constexpr const char* kTraceRoot = "/tmp";
constexpr const char* kTraceDirectory = "/tmp/Zelko/Pelok";
constexpr const char* kTraceFile = "log.txt";
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

struct Trace {
    std::mutex mutex;
    std::string directory = kTraceDirectory;  // guarded by mutex
};

Trace& GetTrace() {
    static Trace* trace = new Trace;  // never destroyed: handles trace from static destructors
    return *trace;
}

std::string FormatMessage(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::vector<char> text(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return std::string(text.data(), static_cast<std::size_t>(n));
}

std::string TimeStamp() {
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%4d/%02d/%02d(%s) %02d:%02d:%02d] ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, kWeekdays[local.tm_wday % 7], local.tm_hour,
                  local.tm_min, local.tm_sec);
    return stamp;
}

// The directory sits in the shared /tmp: it is walked from there with no
// link followed at any component, and only a regular file is written (a
// FIFO there would stall every thread that traces). Without the directory
// there is no trace; a line that cannot be written is lost.
void Append(const zelko::Directory& dir, const std::string& line) {
    const zelko::FileDescriptor file =
        dir.OpenFile(kTraceFile, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (!file.IsOpen()) return;
    try {
        file.WriteAll(line.data(), line.size(), kTraceFile);
    } catch (const std::exception&) {
    }
}

}  // namespace

void PelokLog(const char* function, int line, const char* format, ...) {
    Trace& trace = GetTrace();
    std::lock_guard<std::mutex> lock(trace.mutex);
    const zelko::Directory dir = zelko::Directory::OpenPath(trace.directory, kTraceRoot);
    if (!dir.IsOpen()) return;
    va_list args;
    va_start(args, format);
    const std::string message = FormatMessage(format, args);
    va_end(args);
    Append(dir, TimeStamp() + (function ? function : "") + "(" + std::to_string(line) +
                    ") : " + message + "\n");
}

namespace testing_only {
void SetPelokLogDirectoryForTesting(const std::string& directory) {
    Trace& trace = GetTrace();
    std::lock_guard<std::mutex> lock(trace.mutex);
    trace.directory = directory;
}
}  // namespace testing_only

#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "support/Directory.h"
#include "support/FileDescriptor.h"
#include "support/MakeString.h"

namespace zelko {

// The process-wide log. One Write is one line: process id, local date and
// time, function:line and the message, tab-separated, flushed at once.
// Lines written while no file is open are lost.
//
// Lock order: the logger's mutex is the last lock of the process; nothing
// inside Write or Open takes another lock or logs.
class Logger {
public:
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    virtual ~Logger();

    static Logger& GetInstance();

    // Opens basePath + ".log" and basePath + "w.log" for appending. A stream
    // already open keeps its file unless the file of the new name does not
    // exist yet. An empty basePath changes nothing. Never throws; failures
    // are written to standard error. The directory part is walked with no
    // link followed (zelko::Directory::OpenPath).
    void Open(const std::string& basePath);
    // The same for the files baseName + ".log" and baseName + "w.log" in
    // `directory`, named through its descriptor. A directory that is not
    // open counts as one where no file exists.
    void Open(const Directory& directory, const std::string& baseName);

    void Write(const char* function, int line, const std::string& message);
    void Write(const char* function, int line, const std::wstring& message);

private:
    Logger();

    // The whole line in line_. REQUIRES: mutex_ held.
    const std::string& Compose(const char* function, int line, const std::string& message);

    std::mutex mutex_;
    FileDescriptor fd_;      // the day's log file
    FileDescriptor wideFd_;  // the day's wide log file (receives wide lines only)
    // Process id and date of the lines of one second, made once for all of
    // them; guarded by mutex_ like the line buffer.
    std::time_t prefixSecond_ = -1;
    int prefixPid_ = 0;
    std::string prefix_;
    std::string line_;
};

}  // namespace zelko

// Hexadecimal dump, sixteen bytes a row with their printable characters.
// Leaves the stream in hex mode with '0' as fill.
std::ostream& operator<<(std::ostream& os, const std::vector<std::uint8_t>& bytes);

// Writes one log line naming the calling function and source line.
#define ZLOG(...) ZLOG_AS(__func__, __VA_ARGS__)
// The same under the name the line is known by, where that is not the name
// of the function that writes it.
#define ZLOG_AS(function, ...) \
    ::zelko::Logger::GetInstance().Write(function, __LINE__, MakeString(__VA_ARGS__))

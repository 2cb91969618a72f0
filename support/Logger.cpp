#include "support/Logger.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iomanip>
#include <iostream>

#include "support/DateTime.h"
#include "support/FileDescriptor.h"
#include "support/String.h"
#include "support/Utility.h"

namespace zelko {
namespace {

// Log files live in a directory shared with other users: never follow a
// link, and never write into a FIFO planted at the day's name (a full pipe
// would hold the logger's mutex, and with it every thread that logs).
FileDescriptor OpenLogFile(const Directory& dir, const std::string& name) {
    return dir.OpenFile(name, O_RDWR | O_APPEND | O_CREAT, 0666);
}

// Keeps fd on its file unless the file of `name` is gone (a new day, or the
// file was removed); then moves it to `name`.
void Reopen(FileDescriptor& fd, const Directory& dir, const std::string& name) {
    if (fd.IsOpen() && dir.KindOf(name) != Directory::Kind::kMissing) return;
    fd = OpenLogFile(dir, name);
}

// Through a descriptor of the file itself: a link planted in the log
// directory must not lend its target our rights. Throws
// boost::filesystem::filesystem_error.
void AddAllPermissions(const Directory& dir, const std::string& name) {
    const int error = dir.AddPermissionsOf(name, 0777, Directory::Kind::kRegularFile);
    if (error != 0) ThrowFileSystemError("boost::filesystem::permissions", dir.PathOf(name), error);
}

// A line that cannot be written is lost; the logger reports nothing.
void WriteLine(const FileDescriptor& fd, const std::string& line) {
    try {
        fd.WriteAll(line.data(), line.size(), std::string());
    } catch (const std::exception&) {
    }
}

// The process id, asked once; a forked child asks again.
std::atomic<int> cachedProcessId{0};

void ForgetProcessId() { cachedProcessId.store(0, std::memory_order_relaxed); }

int ProcessId() {
    int pid = cachedProcessId.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = GetProcessId();
        cachedProcessId.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

}  // namespace

Logger::Logger() { pthread_atfork(nullptr, nullptr, ForgetProcessId); }

Logger::~Logger() = default;

const std::string& Logger::Compose(const char* function, int line, const std::string& message) {
    const std::time_t now = std::time(nullptr);
    const int pid = ProcessId();
    if (now != prefixSecond_ || pid != prefixPid_) {
        struct tm tm {};
        localtime_r(&now, &tm);
        prefix_ = std::to_string(pid) + "\t" + DateTime(tm).ToString() + "\t";
        prefixSecond_ = now;
        prefixPid_ = pid;
    }
    line_.assign(prefix_);
    line_.append(function);
    line_ += ':';
    line_.append(std::to_string(line));
    line_ += '\t';
    line_.append(message);
    line_ += '\n';
    return line_;
}

Logger& Logger::GetInstance() {
    static Logger instance;
    return instance;
}

void Logger::Open(const std::string& basePath) {
    if (basePath.empty()) return;
    const std::size_t cut = basePath.rfind('/');
    if (cut == std::string::npos) {
        Open(Directory::OpenTrusted("."), basePath);
        return;
    }
    Open(Directory::OpenPath(cut == 0 ? "/" : basePath.substr(0, cut), std::string()),
         basePath.substr(cut + 1));
}

void Logger::Open(const Directory& directory, const std::string& baseName) {
    if (baseName.empty()) return;
    const std::string name = baseName + ".log";
    const std::string wideName = baseName + "w" + ".log";
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        Reopen(fd_, directory, name);
        Reopen(wideFd_, directory, wideName);
        AddAllPermissions(directory, name);
        AddAllPermissions(directory, wideName);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
    } catch (...) {
    }
}

void Logger::Write(const char* function, int line, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fd_.IsOpen()) return;
    WriteLine(fd_, Compose(function, line, message));
}

void Logger::Write(const char* function, int line, const std::wstring& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!wideFd_.IsOpen()) return;
    // The wide file is written in UTF-8, the same bytes a UTF-8 locale would give.
    WriteLine(wideFd_, Compose(function, line, Narrow(message, "?")));
}

}  // namespace zelko

std::ostream& operator<<(std::ostream& os, const std::vector<std::uint8_t>& bytes) {
    std::string row;
    os << std::hex << std::setfill('0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) {
            if (!row.empty()) {
                os << " : " << row;
                row.clear();
            }
            os << '\n' << std::setw(4) << i << " : ";
        }
        const unsigned b = bytes[i];
        os << ' ' << std::setw(2) << b;
        row += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : ' ';
    }
    if (!row.empty()) os << " : " << row;
    return os;
}

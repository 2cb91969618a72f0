#include "support/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <iomanip>
#include <iostream>

#include "support/DateTime.h"
#include "support/String.h"
#include "support/Utility.h"

namespace zelko {
namespace {

// Log files live in a directory shared with other users: never follow a link.
int OpenLogFile(const std::string& name) {
    return ::open(name.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// Keeps fd on its file unless the file of `name` is gone (a new day, or the
// file was removed); then moves it to `name`.
void Reopen(int& fd, const std::string& name) {
    if (fd >= 0) {
        boost::system::error_code ec;
        if (boost::filesystem::exists(name, ec)) return;
    }
    const int fresh = OpenLogFile(name);
    if (fd >= 0) ::close(fd);
    fd = fresh;
}

// Adds rwx for everyone to the named file, without following a link (a
// link planted in the log directory must not lend its target our rights).
void AddAllPermissions(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const auto fail = [&name] {
        throw boost::filesystem::filesystem_error(
            "boost::filesystem::permissions", name,
            boost::system::error_code(errno, boost::system::system_category()));
    };
    if (fd < 0) fail();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || ::fchmod(fd, (st.st_mode & 07777) | 0777) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        fail();
    }
    ::close(fd);
}

void WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

std::string LinePrefix(const char* function, int line) {
    return std::to_string(GetProcessId()) + "\t" + DateTime::Now().ToString() + "\t" + function +
           ":" + std::to_string(line) + "\t";
}

}  // namespace

Logger::~Logger() {
    if (fd_ >= 0) ::close(fd_);
    if (wideFd_ >= 0) ::close(wideFd_);
}

Logger& Logger::GetInstance() {
    static Logger instance;
    return instance;
}

void Logger::Open(const std::string& basePath) {
    if (basePath.empty()) return;
    const std::string name = basePath + ".log";
    const std::string wideName = basePath + "w" + ".log";
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        Reopen(fd_, name);
        Reopen(wideFd_, wideName);
        AddAllPermissions(name);
        AddAllPermissions(wideName);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
    } catch (...) {
    }
}

void Logger::Write(const char* function, int line, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return;
    WriteAll(fd_, LinePrefix(function, line) + message + "\n");
}

void Logger::Write(const char* function, int line, const std::wstring& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (wideFd_ < 0) return;
    // The wide file is written in UTF-8, the same bytes a UTF-8 locale would give.
    WriteAll(wideFd_, LinePrefix(function, line) + Narrow(message, "?") + "\n");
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

/*
 * Formats C-style text, gives the process id, sets the calling thread's priority and cuts an XML
 * declaration off a text. The narrow formatter measures its result before writing it, while the
 * wide one tries ever larger buffers, because vswprintf does not tell how much room it needs. The
 * base priority is read once and shared by later SetThreadPriority calls.
 */
#include "support/Utility.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <stdexcept>
#include <vector>

namespace {

// The wide buffer starts at 8 characters and doubles after each failure.
constexpr std::size_t kFirstWideBuffer = 8;
// The last try has 8 * 2^16 = 524288 elements, terminator included.
constexpr int kWideAttempts = 17;

int BasePriority() {
    static const int base = [] {
        int policy = 0;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        return param.sched_priority;
    }();
    return base;
}

}  // namespace

int GetProcessId() { return static_cast<int>(::getpid()); }

bool SetThreadPriority(int level) {
    const int base = BasePriority();
    sched_param param{};
    param.sched_priority = level == 0 ? base - 1 : level == 2 ? base + 1 : base;
    return pthread_setschedparam(pthread_self(), SCHED_OTHER, &param) == 0;
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring uses up its argument list, so it works on a copy and args stays fresh for the
    // second pass.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        throw std::logic_error("FormatString: the format cannot be formatted");
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    return std::string(buffer.data());
}

std::wstring FormatString(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::vector<wchar_t> buffer(kFirstWideBuffer);
    std::wstring text;
    for (int attempt = 1;; ++attempt) {
        va_list copy;
        va_copy(copy, args);
        const int written = std::vswprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (written >= 0) {
            text = buffer.data();
            break;
        }
        // A conversion error looks like a buffer that is too small, so it too runs through the
        // tries and leaves text empty.
        if (attempt == kWideAttempts) break;
        buffer.resize(buffer.size() * 2);
    }
    va_end(args);
    return text;
}

bool StripXmlDeclaration(std::string& text) {
    static const std::string declaration = std::string(kXmlDeclaration) + "\n";
    // A text of exactly the 39 bytes is kept; one of 40 loses 39.
    if (text.size() <= declaration.size() ||
        text.compare(0, declaration.size(), declaration) != 0) {
        return false;
    }
    text.erase(0, declaration.size());
    return true;
}

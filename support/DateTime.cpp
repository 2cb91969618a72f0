/*
 * Turns system time into local calendar fields, and those fields into narrow or wide text. Both
 * clock readers end in the constructor from tm; the one with milliseconds gets there through the
 * timeval constructor. The hasMillisecond flag decides whether the full and compact forms print
 * milliseconds, while the date forms ignore it. Fields are printed without a range check, so a
 * default object reads "0-00-00 00:00:00".
 */
#include "support/DateTime.h"

#include <cstdio>
#include <cwchar>

namespace {

// Room for the longest text any field values give: seven ints of eleven
// characters, six separators and the NUL.
constexpr int kTextCapacity = 128;

}  // namespace

// A tm counts years from 1900 and months from 0: tm_year 126 and tm_mon 0 become 2026 and 1.
DateTime::DateTime(const struct tm& tm)
    : year(tm.tm_year + 1900),
      month(tm.tm_mon + 1),
      day(tm.tm_mday),
      hour(tm.tm_hour),
      minute(tm.tm_min),
      second(tm.tm_sec) {}

DateTime::DateTime(const struct timeval& tv) {
    struct tm tm {};
    const time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &tm);
    *this = DateTime(tm);
    // Set after the assignment above, which replaces every field and would clear both again. The
    // division cuts off: 67999 microseconds give 67.
    millisecond = static_cast<int>(tv.tv_usec / 1000);
    hasMillisecond = true;
}

DateTime DateTime::Now() {
    struct tm tm {};
    const time_t now = time(nullptr);
    // Fills the caller's own tm, where localtime would use a buffer shared between threads.
    localtime_r(&now, &tm);
    return DateTime(tm);
}

DateTime DateTime::NowWithMilliseconds() {
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    return DateTime(tv);
}

std::string DateTime::ToString() const {
    char buf[kTextCapacity];
    if (hasMillisecond) {
        std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour,
                      minute, second, millisecond);
    } else {
        std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                      minute, second);
    }
    return buf;
}

std::wstring DateTime::ToWString() const {
    wchar_t buf[kTextCapacity];
    if (hasMillisecond) {
        // Unlike snprintf, swprintf takes its capacity in wide characters, not in bytes, so sizeof
        // would be too large here.
        std::swprintf(buf, kTextCapacity, L"%d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day,
                      hour, minute, second, millisecond);
    } else {
        std::swprintf(buf, kTextCapacity, L"%d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                      minute, second);
    }
    return buf;
}

std::string DateTime::ToCompactString() const {
    char buf[kTextCapacity];
    if (hasMillisecond) {
        // Without separators, the zero padding keeps the fields apart: January 11 gives "0111" and
        // November 1 gives "1101".
        std::snprintf(buf, sizeof buf, "%d%02d%02d%02d%02d%02d%03d", year, month, day, hour, minute,
                      second, millisecond);
    } else {
        std::snprintf(buf, sizeof buf, "%d%02d%02d%02d%02d%02d", year, month, day, hour, minute,
                      second);
    }
    return buf;
}

std::wstring DateTime::ToCompactWString() const {
    wchar_t buf[kTextCapacity];
    if (hasMillisecond) {
        std::swprintf(buf, kTextCapacity, L"%d%02d%02d%02d%02d%02d%03d", year, month, day, hour,
                      minute, second, millisecond);
    } else {
        std::swprintf(buf, kTextCapacity, L"%d%02d%02d%02d%02d%02d", year, month, day, hour, minute,
                      second);
    }
    return buf;
}

std::string DateTime::ToDateString(char separator) const {
    char buf[kTextCapacity];
    std::snprintf(buf, sizeof buf, "%d%c%02d%c%02d", year, separator, month, separator, day);
    return buf;
}

std::wstring DateTime::ToDateWString(wchar_t separator) const {
    wchar_t buf[kTextCapacity];
    // %lc expects a wint_t, hence the casts of the separator.
    std::swprintf(buf, kTextCapacity, L"%d%lc%02d%lc%02d", year, static_cast<wint_t>(separator),
                  month, static_cast<wint_t>(separator), day);
    return buf;
}

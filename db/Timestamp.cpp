/*
 * Converts local calendar fields and text to seconds and back through the C library; the
 * milliseconds are carried beside them and take no part.
 */
#include "db/Timestamp.h"

namespace db {

void Timestamp::Set(int year, int month, int day, int hour, int minute, int second,
                    int milliseconds) {
    struct tm calendar {};
    calendar.tm_year = year - 1900;
    calendar.tm_mon = month - 1;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    // Negative lets mktime decide about daylight saving; 0 would take a summer noon for standard
    // time, an hour off.
    calendar.tm_isdst = -1;
    seconds_ = mktime(&calendar);
    milliseconds_ = milliseconds;
}

void Timestamp::Set(time_t seconds, int milliseconds) {
    seconds_ = seconds;
    milliseconds_ = milliseconds;
}

std::string Timestamp::Format(const char* format) const {
    struct tm calendar {};
    if (localtime_r(&seconds_, &calendar) == nullptr) return std::string();
    char buffer[32];
    // strftime gives 0 when the text and its null exceed 32 bytes, so a longer result comes back
    // empty.
    const std::size_t length = strftime(buffer, sizeof buffer, format, &calendar);
    return std::string(buffer, length);
}

bool Timestamp::Parse(const std::string& text, const char* format) {
    struct tm calendar {};
    if (strptime(text.c_str(), format, &calendar) == nullptr) return false;
    calendar.tm_isdst = -1;
    seconds_ = mktime(&calendar);
    milliseconds_ = 0;
    return true;
}

}  // namespace db

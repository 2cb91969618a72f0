#include "db/StoredTimestamp.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

namespace db {
namespace {

constexpr char kStoredSecondsFormat[] = "%Y-%m-%d %H:%M:%S";
constexpr char kStoredTextFormat[] = "%s.%03d";

// One number of the stored text, read as "%d" would (white space, a sign,
// digits) but without its overflow: *text moves past it and the result is
// false when there is no digit or the value lies outside [low, INT_MAX].
bool ReadField(const char*& text, long long low, int& field) {
    constexpr long long kLargestMagnitude = -static_cast<long long>(INT_MIN);
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    long long magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        // Stops growing once no int can hold it, still moving past every digit.
        if (magnitude <= kLargestMagnitude) magnitude = magnitude * 10 + (*text - '0');
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value < low || value > INT_MAX) return false;
    field = static_cast<int>(value);
    return true;
}

bool ReadSeparator(const char*& text, char separator) {
    if (separator == ' ') {
        while (std::isspace(static_cast<unsigned char>(*text))) ++text;
        return true;
    }
    if (*text != separator) return false;
    ++text;
    return true;
}

}  // namespace

std::string ToStoredText(const Timestamp& value) {
    char text[32];
    std::snprintf(text, sizeof text, kStoredTextFormat, value.Format(kStoredSecondsFormat).c_str(),
                  value.GetMilliseconds());
    return text;
}

Timestamp FromStoredText(const char* text) {
    struct Field {
        char separatorBefore;  // '\0' for none
        long long low;         // the least value whose calendar field fits an int
        int* target;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Set stores year - 1900 and month - 1.
    const Field fields[] = {
        {'\0', static_cast<long long>(INT_MIN) + 1900, &year},
        {'-', static_cast<long long>(INT_MIN) + 1, &month},
        {'-', INT_MIN, &day},
        {' ', INT_MIN, &hour},
        {':', INT_MIN, &minute},
        {':', INT_MIN, &second},
    };
    if (text == nullptr) return Timestamp();
    for (const Field& f : fields) {
        if (f.separatorBefore != '\0' && !ReadSeparator(text, f.separatorBefore)) return Timestamp();
        if (!ReadField(text, f.low, *f.target)) return Timestamp();
    }
    Timestamp result;
    errno = 0;
    result.Set(year, month, day, hour, minute, second, 0);
    // mktime's own overflow: the normalised time has no local calendar form.
    if (result.GetTime() == -1 && errno == EOVERFLOW) return Timestamp();
    return result;
}

}  // namespace db

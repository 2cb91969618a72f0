#include "db/StoredTimestamp.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace db {
namespace {

constexpr char kStoredSecondsFormat[] = "%Y-%m-%d %H:%M:%S";
constexpr char kStoredTextFormat[] = "%s.%03d";

// One number of the stored text, read as "%d" would (white space, a sign,
// digits) but without its overflow: *text moves past it and the result is
// false when there is no digit or the value lies outside [low, high].
bool ReadField(const char*& text, long low, long high, int& field) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        if (value <= high) value = value * 10 + (*text - '0');  // stops growing once too large
    }
    if (negative) value = -value;
    if (value < low || value > high) return false;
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
        long low;
        long high;
        int* target;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const Field fields[] = {
        {'\0', 1, 9999, &year}, {'-', 1, 12, &month}, {'-', 1, 31, &day},
        {' ', 0, 23, &hour},    {':', 0, 59, &minute}, {':', 0, 60, &second},
    };
    if (text == nullptr) return Timestamp();
    for (const Field& f : fields) {
        if (f.separatorBefore != '\0' && !ReadSeparator(text, f.separatorBefore)) return Timestamp();
        if (!ReadField(text, f.low, f.high, *f.target)) return Timestamp();
    }
    Timestamp result;
    result.Set(year, month, day, hour, minute, second, 0);
    return result;
}

}  // namespace db

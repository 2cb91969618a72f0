#pragma once

#include <sys/time.h>

#include <ctime>
#include <string>

// A local calendar time. Default: every field 0, no millisecond.
struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool hasMillisecond = false;

    DateTime() = default;
    explicit DateTime(const struct tm& tm);
    // The local time of tv's seconds, with its microseconds / 1000.
    explicit DateTime(const struct timeval& tv);

    // Local time now, whole seconds. Safe on any thread.
    static DateTime Now();
    // Local time now with milliseconds. Safe on any thread.
    static DateTime NowWithMilliseconds();

    // "2026-01-02 03:04:05", with ".067" when hasMillisecond.
    std::string ToString() const;
    std::wstring ToWString() const;
    // "20260102030405", with "067" when hasMillisecond.
    std::string ToCompactString() const;
    std::wstring ToCompactWString() const;
    // Year, separator, month, separator, day: "2026-01-02".
    std::string ToDateString(char separator) const;
    std::wstring ToDateWString(wchar_t separator) const;
};

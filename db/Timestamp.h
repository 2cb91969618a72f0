#pragma once

#include <ctime>
#include <string>

namespace db {

// A local date and time with milliseconds, as the database binds and reads
// it. Calendar conversions let the C library decide whether daylight saving
// applies, so a summer time keeps its hour. Milliseconds are kept as given
// (0 to 999 in use; no range is enforced).
class Timestamp {
public:
    Timestamp() = default;
    Timestamp(time_t seconds, int milliseconds) : seconds_(seconds), milliseconds_(milliseconds) {}
    virtual ~Timestamp() = default;
    Timestamp(const Timestamp&) = default;
    Timestamp& operator=(const Timestamp&) = default;

    // Local calendar fields (month 1 to 12); out-of-range fields are
    // normalised as mktime does (the 31st of a 30-day month is the 1st of
    // the next).
    virtual void Set(int year, int month, int day, int hour, int minute, int second,
                     int milliseconds);
    virtual void Set(time_t seconds, int milliseconds);

    virtual time_t GetTime() const { return seconds_; }
    virtual int GetMilliseconds() const { return milliseconds_; }

    // strftime of the local time of the seconds; at most 31 characters, no
    // milliseconds. Empty when the time has no local calendar form.
    virtual std::string Format(const char* format) const;

    // strptime of text with format as local time. On a match the seconds
    // are set and the milliseconds become 0; otherwise nothing changes and
    // the result is false.
    virtual bool Parse(const std::string& text, const char* format);

private:
    time_t seconds_ = 0;
    int milliseconds_ = 0;
};

}  // namespace db

#pragma once

#include <string>

#include "db/Timestamp.h"

namespace db {

// The text form of a timestamp in the shared database: "YYYY-MM-DD
// hh:mm:ss.mmm" in local time, fixed widths, so that texts order as times
// do.
std::string ToStoredText(const Timestamp& value);

// The local second of a stored text: six numbers "Y-M-D h:m:s" (white
// space before each number allowed, anything after the seconds ignored),
// milliseconds 0. The management program writes these rows too, so each
// field is checked against its calendar range (year 1 to 9999, month 1 to
// 12, day 1 to 31, hour 0 to 23, minute 0 to 59, second 0 to 60) before
// any arithmetic; a null text, a text that is no timestamp or one with a
// field out of range gives 0 seconds, the getter's "no timestamp". A day
// past the month's end is normalised as mktime does.
Timestamp FromStoredText(const char* text);

}  // namespace db

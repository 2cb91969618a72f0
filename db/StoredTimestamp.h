#pragma once

#include <string>

#include "db/Timestamp.h"

namespace db {

// The text form of a timestamp in the shared database: "YYYY-MM-DD
// hh:mm:ss.mmm" in local time, fixed widths, so that texts order as times
// do.
std::string ToStoredText(const Timestamp& value);

// The local second of a stored text: six numbers "Y-M-D h:m:s" (white
// space and a sign before each number allowed, anything after the seconds
// ignored), milliseconds 0. Fields outside their calendar ranges are
// normalised as mktime does ("2024-13-1 0:0:0" is 2025-01-01 00:00:00). The
// management program writes these rows too, so a text whose arithmetic
// would overflow (a number no int holds, a year or month that an int holds
// only before its offset is taken off, a time mktime cannot represent)
// gives 0 seconds, the getter's "no timestamp", as do a null text and a
// text that is no timestamp.
Timestamp FromStoredText(const char* text);

}  // namespace db

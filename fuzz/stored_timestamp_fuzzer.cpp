// fuzz-links: db
// Date texts of the shared database's rows, which the management program
// writes too: any text reads as a time or as no timestamp, with no
// arithmetic that overflows, and a time read back from its own stored form
// stays the same second.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/StoredTimestamp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No summer time: every local second has one calendar form.
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // up to a NUL, as stored
    const db::Timestamp read = db::FromStoredText(text.c_str());
    if (read.GetMilliseconds() != 0) std::abort();
    const std::string stored = db::ToStoredText(read);
    const db::Timestamp again = db::FromStoredText(stored.c_str());
    // Normalising may carry the year past what an int holds: no timestamp then.
    if (again.GetTime() != read.GetTime() && again.GetTime() != 0) std::abort();
    return 0;
}

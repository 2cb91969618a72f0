/*
 * Holds three unsigned counters that start at zero; two sets are equal only when all three match,
 * and IsZero tells an untouched or fully reset set.
 */
#pragma once

#include <cstdint>

namespace PrinterLib {

// The printer's long-term cleaning counters.
struct NoticeCleaningInfo {
    std::uint32_t seconds = 0;
    std::uint32_t length = 0;
    std::uint32_t pages = 0;

    bool IsZero() const { return seconds == 0 && length == 0 && pages == 0; }
    bool operator==(const NoticeCleaningInfo& o) const {
        return seconds == o.seconds && length == o.length && pages == o.pages;
    }
    bool operator!=(const NoticeCleaningInfo& o) const { return !(*this == o); }
};

}  // namespace PrinterLib

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/Timestamp.h"

namespace VerrinDB {

// One row of a history table: a printer identity, a local date and time,
// and opaque bytes (for accounting, one job record).
struct HistoryRecord {
    std::string printer_id;
    db::Timestamp datetime;
    std::vector<std::uint8_t> data;
};

}  // namespace VerrinDB

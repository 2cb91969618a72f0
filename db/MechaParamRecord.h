#pragma once

#include <string>

namespace VerrinDB {

// One row of "mecha_param": a mechanical-parameter set of a printer's media
// bank; current marks the set in use.
struct MechaParamRecord {
    std::string printer_id;
    int bank_no = 0;
    std::string mecha_param;
    std::string list_info;
    bool current = false;  // stored as 1 or 0; only a stored 1 reads as true
};

}  // namespace VerrinDB

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VerrinDB {

// One row of "print_settings": a named print-setting item of a printer's
// media bank.
struct PrintSettingRecord {
    std::string printer_id;
    int bank_no = 0;
    std::string data_type;
    std::vector<std::uint8_t> bin_data;
    std::string text_data;
};

}  // namespace VerrinDB

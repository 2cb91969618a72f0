#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VerrinDB {

// One row of the table "printers", which the management program owns.
struct PrinterRecord {
    std::string name;        // the printer name, UTF-8; the row key
    std::string printer_id;  // the printer's serial number
    std::string model;
    int interface_type = 0;
    std::vector<std::uint8_t> option;    // the stored connection record (788 bytes), opaque here
    std::vector<std::uint8_t> media_id;  // only the first byte is the agent's

    // The first media_id byte as two upper-case hexadecimal digits; empty
    // when media_id is empty.
    std::string GetMediaIDText() const;

    // Reads text as a hexadecimal int as std::stoi does in base 16 (leading
    // blanks, a sign and "0x" are accepted; reading stops at the first other
    // character) and stores its low byte as the first media_id byte,
    // making that byte when media_id is empty. An empty text, a text without
    // digits or a value outside int change nothing.
    void SetMediaIDText(const std::string& text);
};

}  // namespace VerrinDB

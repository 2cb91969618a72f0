/*
 * Converts the first media_id byte to and from hexadecimal text; the bytes after it are never read
 * or changed.
 */
#include "db/PrinterRecord.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace VerrinDB {

std::string PrinterRecord::GetMediaIDText() const {
    if (media_id.empty()) return std::string();
    char text[3];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(media_id[0]));
    return text;
}

void PrinterRecord::SetMediaIDText(const std::string& text) {
    if (text.empty()) return;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 16);
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) return;
    if (media_id.empty()) media_id.push_back(0);
    // Masking keeps the low byte of any int: "1FF" stores 0xFF, "-1" also 0xFF, "100" 0x00.
    media_id[0] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace VerrinDB

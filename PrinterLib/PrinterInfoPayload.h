#pragma once

#include <cstdint>
#include <vector>

#include "support/DateTime.h"

namespace PrinterLib {

// The trailer of a printer-information file: year - 2000, month, day, hour,
// minute and second of `when` (one byte each; the year byte is the low 8
// bits of year + 48), then the eight characters "QDF22E0 ". 14 bytes.
std::vector<std::uint8_t> BuildPrinterInfoPayload(const DateTime& when);
// The same for the local time now.
std::vector<std::uint8_t> BuildPrinterInfoPayload();

// The 32-byte form: the full year, month, day, hour, minute and second as
// 32-bit little-endian integers, then the same eight characters.
std::vector<std::uint8_t> BuildWidePrinterInfoPayload(const DateTime& when);
std::vector<std::uint8_t> BuildWidePrinterInfoPayload();

}  // namespace PrinterLib

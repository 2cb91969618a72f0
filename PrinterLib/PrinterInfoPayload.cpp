/*
 * Builds the byte trailer of a printer-information file in a narrow and a wide form. Both write
 * the six date fields first and then append the tag from PayloadTag; the overloads without an
 * argument pass in the current time.
 */
#include "PrinterLib/PrinterInfoPayload.h"

#include <string>

#include "PrinterLib/LittleEndian.h"
#include "support/Utility.h"

namespace PrinterLib {

namespace {

// The tag the management program looks for after the information blocks:
// "QDF", a one-digit kind, a two-digit version and a one-digit revision.
constexpr int kTagKind = 2;
constexpr int kTagVersion = 0x2E;
constexpr int kTagRevision = 0;

std::string PayloadTag() {
    // The values 2, 0x2E and 0 print as 2, 2E and 0; the closing blank brings the tag to eight
    // characters.
    return FormatString("QDF%01X%02X%01X ", kTagKind, kTagVersion, kTagRevision);
}

}  // namespace

std::vector<std::uint8_t> BuildPrinterInfoPayload(const DateTime& when) {
    // For 2024 the sum is 2072, or 0x818, and the cast keeps 0x18, which is 24.
    std::vector<std::uint8_t> out = {
        static_cast<std::uint8_t>(when.year + 48), static_cast<std::uint8_t>(when.month),
        static_cast<std::uint8_t>(when.day),       static_cast<std::uint8_t>(when.hour),
        static_cast<std::uint8_t>(when.minute),    static_cast<std::uint8_t>(when.second)};
    const std::string tag = PayloadTag();
    out.insert(out.end(), tag.begin(), tag.end());
    return out;
}

std::vector<std::uint8_t> BuildPrinterInfoPayload() {
    return BuildPrinterInfoPayload(DateTime::Now());
}

std::vector<std::uint8_t> BuildWidePrinterInfoPayload(const DateTime& when) {
    std::vector<std::uint8_t> out;
    for (int field : {when.year, when.month, when.day, when.hour, when.minute, when.second}) {
        // Six fields of 4 bytes make 24, and the tag brings the total to 32.
        AppendLittleEndian(out, static_cast<std::uint32_t>(field), 4);
    }
    const std::string tag = PayloadTag();
    out.insert(out.end(), tag.begin(), tag.end());
    return out;
}

std::vector<std::uint8_t> BuildWidePrinterInfoPayload() {
    return BuildWidePrinterInfoPayload(DateTime::Now());
}

}  // namespace PrinterLib

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The stored connection record: a 788-byte image kept in the option column
// of a printer's row, written by the management program (and the search)
// and read by the printer library. Integers are 32-bit signed little-endian;
// texts are NUL-terminated within fixed 128-byte fields, zero after the NUL.
//
// The struct holds the fields in host form; PifPrinterFromBytes and
// PifPrinterToBytes convert to and from the stored image.
struct _tagPIF_PRINTER_ {
    static constexpr std::size_t kTextSize = 128;
    // kind of every record the communication library fills.
    static constexpr std::int32_t kLibraryKind = 10000;

    std::int32_t kind = 0;
    std::int32_t interfaceType = 0;      // PifInterface bits
    char manufacturer[kTextSize] = {};   // USB manufacturer string / device ID "MFG:"
    char model[kTextSize] = {};          // USB product string / device ID "MDL:"
    char address[kTextSize] = {};        // LAN: IPv4 or IPv6 text
    char macAddress[kTextSize] = {};     // LAN: upper-case hexadecimal, no separators
    char identity[kTextSize] = {};       // LAN: the printer's identity text
    std::int32_t noVendorInterface = 0;  // USB: only the printer-class interface
    std::int32_t vendorId = 0;
    std::int32_t productId = 0;
    char serialNumber[kTextSize] = {};  // USB serial-number string
};

// Offsets of the stored image.
namespace PifPrinterLayout {
inline constexpr std::size_t kKind = 0;
inline constexpr std::size_t kInterfaceType = 4;
inline constexpr std::size_t kManufacturer = 8;
inline constexpr std::size_t kModel = 136;
inline constexpr std::size_t kAddress = 264;
inline constexpr std::size_t kMacAddress = 392;
inline constexpr std::size_t kIdentity = 520;
inline constexpr std::size_t kNoVendorInterface = 648;
inline constexpr std::size_t kVendorId = 652;
inline constexpr std::size_t kProductId = 656;
inline constexpr std::size_t kSerialNumber = 660;
inline constexpr std::size_t kSize = 788;
}  // namespace PifPrinterLayout

// interfaceType values; also the flags of a search request. Tests go by bit.
namespace PifInterface {
inline constexpr std::int32_t kUsb = 1;
inline constexpr std::int32_t kIpv4 = 2;
inline constexpr std::int32_t kIpv6 = 4;

inline bool IsUsb(std::int32_t interfaceType) { return (interfaceType & kUsb) != 0; }
inline bool IsLan(std::int32_t interfaceType) { return (interfaceType & (kIpv4 | kIpv6)) != 0; }
}  // namespace PifInterface

// The text of a field, up to its NUL or the field's end.
std::string GetPifText(const char (&field)[_tagPIF_PRINTER_::kTextSize]);
// The text of length bytes read from a printer, up to their first NUL, as a
// field holds it: a NUL-padded value then equals the stored text.
std::string GetPifText(const char* bytes, std::size_t length);
// Stores text cut to 127 bytes, its NUL, and zeros to the field's end.
void SetPifText(char (&field)[_tagPIF_PRINTER_::kTextSize], const std::string& text);

// Overlays the first min(count, 788) bytes of a stored image on record: a
// shorter image leaves the remaining fields as they were, bytes beyond 788
// are ignored. Every text field is then ended by a NUL within its 128 bytes
// (a text that fills its whole field loses its last byte), so no reader runs
// past a field. bytes may be null when count is 0.
void PifPrinterFromBytes(const std::uint8_t* bytes, std::size_t count, _tagPIF_PRINTER_& record);

// The 788-byte stored image of record.
std::vector<std::uint8_t> PifPrinterToBytes(const _tagPIF_PRINTER_& record);

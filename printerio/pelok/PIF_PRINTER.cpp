/*
 * Converts connection records between the host struct and the 788-byte stored image, field by
 * field at the PifPrinterLayout offsets. Integers go through shifts, so the image is the same
 * whatever the host's byte order or struct padding. Reading an image first writes the current
 * record out and overlays the new bytes, so both directions must handle the same fields.
 */
#include "printerio/pelok/PIF_PRINTER.h"

#include <algorithm>
#include <cstring>

namespace {

using Text = char[_tagPIF_PRINTER_::kTextSize];
constexpr std::size_t kTextSize = _tagPIF_PRINTER_::kTextSize;

// Writes the lowest byte first: 10000 is 0x2710 and is stored as 10 27 00 00 in hexadecimal.
void PutInt(std::uint8_t* image, std::size_t offset, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) image[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t GetInt(const std::uint8_t* image, std::size_t offset) {
    std::uint32_t v = 0;
    // Widening to unsigned before the shift keeps a top byte of 0x80 or more from being shifted
    // into a sign bit.
    for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{image[offset + i]} << (8 * i);
    return static_cast<std::int32_t>(v);
}

void PutText(std::uint8_t* image, std::size_t offset, const Text& field) {
    // Cutting at the first NUL keeps leftover bytes behind it in the field out of the stored
    // image.
    const std::string text = GetPifText(field);
    std::memcpy(image + offset, text.data(), text.size());  // the rest of the image is zero
}

void GetText(const std::uint8_t* image, std::size_t offset, Text& field) {
    std::memcpy(field, image + offset, kTextSize);
    field[kTextSize - 1] = '\0';
}

}  // namespace

std::string GetPifText(const Text& field) { return GetPifText(field, kTextSize); }

// The scan is bounded by length, so bytes need not contain a NUL.
std::string GetPifText(const char* bytes, std::size_t length) {
    return std::string(bytes, ::strnlen(bytes, length));
}

void SetPifText(Text& field, const std::string& text) {
    // One byte stays reserved for the NUL: a 200-character text keeps its first 127.
    const std::size_t n = std::min(text.size(), kTextSize - 1);
    std::memset(field, 0, kTextSize);
    std::memcpy(field, text.data(), n);
}

void PifPrinterFromBytes(const std::uint8_t* bytes, std::size_t count, _tagPIF_PRINTER_& record) {
    namespace L = PifPrinterLayout;
    // Starting from the record's own image is what preserves fields a short input does not reach.
    // With count 264 the kind, interface, manufacturer and model are replaced, and everything from
    // the address on keeps its value.
    std::vector<std::uint8_t> image = PifPrinterToBytes(record);
    if (bytes != nullptr) std::copy_n(bytes, std::min(count, L::kSize), image.begin());
    const std::uint8_t* p = image.data();
    record.kind = GetInt(p, L::kKind);
    record.interfaceType = GetInt(p, L::kInterfaceType);
    GetText(p, L::kManufacturer, record.manufacturer);
    GetText(p, L::kModel, record.model);
    GetText(p, L::kAddress, record.address);
    GetText(p, L::kMacAddress, record.macAddress);
    GetText(p, L::kIdentity, record.identity);
    record.noVendorInterface = GetInt(p, L::kNoVendorInterface);
    record.vendorId = GetInt(p, L::kVendorId);
    record.productId = GetInt(p, L::kProductId);
    GetText(p, L::kSerialNumber, record.serialNumber);
}

std::vector<std::uint8_t> PifPrinterToBytes(const _tagPIF_PRINTER_& record) {
    namespace L = PifPrinterLayout;
    std::vector<std::uint8_t> image(L::kSize, 0);
    std::uint8_t* p = image.data();
    PutInt(p, L::kKind, record.kind);
    PutInt(p, L::kInterfaceType, record.interfaceType);
    PutText(p, L::kManufacturer, record.manufacturer);
    PutText(p, L::kModel, record.model);
    PutText(p, L::kAddress, record.address);
    PutText(p, L::kMacAddress, record.macAddress);
    PutText(p, L::kIdentity, record.identity);
    PutInt(p, L::kNoVendorInterface, record.noVendorInterface);
    PutInt(p, L::kVendorId, record.vendorId);
    PutInt(p, L::kProductId, record.productId);
    PutText(p, L::kSerialNumber, record.serialNumber);
    return image;
}

// fuzz-links: printerio_pelok
// The printers row's option record lies in the shared database, which the
// management program writes: any bytes, of any length, give a record whose
// texts end inside their fields and which reads back as itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "printerio/pelok/PIF_PRINTER.h"

namespace {

using Record = _tagPIF_PRINTER_;

void CheckTexts(const Record& r) {
    for (const char* field : {r.manufacturer, r.model, r.address, r.macAddress, r.identity,
                              r.serialNumber}) {
        if (::strnlen(field, Record::kTextSize) >= Record::kTextSize) std::abort();
    }
}

bool Same(const Record& a, const Record& b) {
    return a.kind == b.kind && a.interfaceType == b.interfaceType &&
           a.noVendorInterface == b.noVendorInterface && a.vendorId == b.vendorId &&
           a.productId == b.productId && GetPifText(a.manufacturer) == GetPifText(b.manufacturer) &&
           GetPifText(a.model) == GetPifText(b.model) &&
           GetPifText(a.address) == GetPifText(b.address) &&
           GetPifText(a.macAddress) == GetPifText(b.macAddress) &&
           GetPifText(a.identity) == GetPifText(b.identity) &&
           GetPifText(a.serialNumber) == GetPifText(b.serialNumber);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the stored size, so that ASan sees any overrun.
    const std::vector<std::uint8_t> stored(data, data + size);
    Record record;
    PifPrinterFromBytes(stored.data(), stored.size(), record);
    CheckTexts(record);
    const std::vector<std::uint8_t> image = PifPrinterToBytes(record);
    if (image.size() != PifPrinterLayout::kSize) std::abort();
    Record back;
    PifPrinterFromBytes(image.data(), image.size(), back);
    if (!Same(record, back)) std::abort();
    return 0;
}

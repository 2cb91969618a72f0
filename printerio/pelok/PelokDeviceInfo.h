#pragma once

#include <cstdint>
#include <string>

#include "printerio/pelok/PIF_PRINTER.h"

// The device record every connection handle carries and the searches fill:
// the fields of the stored connection record, with the texts as strings.
// A plain value.
struct PelokDeviceInfo {
    std::int32_t kind = 0;
    std::int32_t interfaceType = PifInterface::kUsb;
    std::string manufacturer;
    std::string model;
    std::string address;
    std::string macAddress;
    std::string identity;
    std::int32_t noVendorInterface = 0;
    std::int32_t vendorId = 0;
    std::int32_t productId = 0;
    std::string serialNumber;

    // Every field of record.
    static PelokDeviceInfo FromRecord(const _tagPIF_PRINTER_& record);
    // Every field, the texts cut to 127 bytes.
    _tagPIF_PRINTER_ ToRecord() const;
};

/*
 * Copies a device between the stored record's fixed char fields and the string form, field by
 * field. Both directions must cover the same fields, since one left out of either would fall back
 * to its default.
 */
#include "printerio/pelok/PelokDeviceInfo.h"

PelokDeviceInfo PelokDeviceInfo::FromRecord(const _tagPIF_PRINTER_& record) {
    PelokDeviceInfo info;
    info.kind = record.kind;
    // Replaces the kUsb default, so an all-zero record yields 0 and is not taken for a USB
    // printer.
    info.interfaceType = record.interfaceType;
    info.manufacturer = GetPifText(record.manufacturer);
    info.model = GetPifText(record.model);
    info.address = GetPifText(record.address);
    info.macAddress = GetPifText(record.macAddress);
    info.identity = GetPifText(record.identity);
    info.noVendorInterface = record.noVendorInterface;
    info.vendorId = record.vendorId;
    info.productId = record.productId;
    info.serialNumber = GetPifText(record.serialNumber);
    return info;
}

_tagPIF_PRINTER_ PelokDeviceInfo::ToRecord() const {
    _tagPIF_PRINTER_ record;
    record.kind = kind;
    record.interfaceType = interfaceType;
    // SetPifText shortens long texts, so a 130-character manufacturer comes back from FromRecord
    // with 127.
    SetPifText(record.manufacturer, manufacturer);
    SetPifText(record.model, model);
    SetPifText(record.address, address);
    SetPifText(record.macAddress, macAddress);
    SetPifText(record.identity, identity);
    record.noVendorInterface = noVendorInterface;
    record.vendorId = vendorId;
    record.productId = productId;
    SetPifText(record.serialNumber, serialNumber);
    return record;
}

/*
 * Finds printers on USB and exchanges records with one of them through a D4Transport. Open copies
 * the record into deviceInfo_, has FindEndpoints set handle_ and endpoints_, and builds the
 * transport on them. Send passes a checked record to Exchange, which may close and reopen the
 * handle on another interface, while GetStatus goes straight to the transport; both hold
 * transferMutex_. Search opens a candidate only long enough to read its strings. Both paths share
 * context_ and devices_, which outlast Close.
 */
#include "printerio/pelok/USBCommunication.h"

#include <chrono>
#include <thread>

#include "printerio/pelok/Pelok.h"

namespace {

namespace InterfaceClass {
constexpr std::uint8_t kVendor = 0xFF;
constexpr std::uint8_t kVendorSubClass = 0xAA;
constexpr std::uint8_t kPrinter = 0x07;
constexpr std::uint8_t kPrinterSubClass = 0x01;
}  // namespace InterfaceClass

constexpr std::uint8_t kEndpointIn = 0x80;
constexpr std::uint8_t kTransferTypeMask = 0x03;
constexpr std::uint8_t kTransferTypeBulk = 0x02;
constexpr std::int32_t kStatusTimeoutMs = 1000;
// String reads of the search: a pause after each, and time-outs repeated at
// most this often for the three strings of a device together.
constexpr auto kStringPause = std::chrono::milliseconds(5);
constexpr int kStringRetries = 10;

// Sorts the bulk endpoints by direction: 0x81 has bit 7 set and becomes in, 0x02 becomes out. With
// several of one direction the last wins; a direction without one keeps its initial value.
D4Transport::Endpoints EndpointsOf(const USBAltSettingInfo& setting) {
    D4Transport::Endpoints endpoints;
    endpoints.interfaceNumber = setting.interfaceNumber;
    endpoints.alternateSetting = setting.alternateSetting;
    for (const USBEndpointInfo& endpoint : setting.endpoints) {
        if ((endpoint.attributes & kTransferTypeMask) != kTransferTypeBulk) continue;
        if ((endpoint.address & kEndpointIn) != 0) {
            endpoints.in = endpoint.address;
        } else {
            endpoints.out = endpoint.address;
        }
    }
    return endpoints;
}

void Consider(USBInterfaceScan::Choice& choice, const USBAltSettingInfo& setting) {
    USBInterfaceScan::Choice candidate;
    candidate.seen = true;
    candidate.endpoints = EndpointsOf(setting);
    // Refuses only to trade a complete setting for an incomplete one: after a setting with IN and
    // OUT, one with OUT alone is ignored, but a later complete one replaces it.
    if (!choice.seen || candidate.Complete() || !choice.Complete()) choice = candidate;
}

// Null data passes only with length 0. A missing reply buffer is not refused here, since that
// depends on the interface in use; Exchange decides it.
bool ValidRecord(const PelokSendRecord& record) {
    if (record.mode != PelokSendMode::kD4 && record.mode != PelokSendMode::kRemote) return false;
    if (record.length < 0 || (record.length > 0 && record.data == nullptr)) return false;
    return record.replySize >= 0 && record.timeoutMs >= PelokSendRecord::kNoReply;
}

}  // namespace

USBInterfaceScan USBInterfaceScan::Of(const USBConfigInfo& config) {
    USBInterfaceScan scan;
    for (const USBAltSettingInfo& setting : config.altSettings) {
        if (setting.interfaceClass == InterfaceClass::kVendor &&
            setting.interfaceSubClass == InterfaceClass::kVendorSubClass) {
            Consider(scan.vendor, setting);
        } else if (setting.interfaceClass == InterfaceClass::kPrinter &&
                   setting.interfaceSubClass == InterfaceClass::kPrinterSubClass) {
            Consider(scan.printer, setting);
        }
    }
    return scan;
}

USBCommunication::USBCommunication(std::shared_ptr<USBBackend> backend)
    : backend_(std::move(backend)) {}

USBCommunication::~USBCommunication() { Close(); }

PIF_ERR USBCommunication::EnsureContext() {
    if (context_) return PIF_OK;
    if (!backend_ || backend_->CreateContext(context_) != USBResult::kSuccess) {
        // Left empty on failure, so that the next call tries to create the context again.
        context_.reset();
        return PIF_ERR_DEVICE;
    }
    return PIF_OK;
}

PIF_ERR USBCommunication::FetchDevices() {
    if (EnsureContext() != PIF_OK) return PIF_ERR_DEVICE;
    // A new list frees the previous one (and every device no one holds).
    devices_.clear();
    if (context_->GetDeviceList(devices_) != USBResult::kSuccess) return PIF_ERR_COMMUNICATION;
    return PIF_OK;
}

PIF_ERR USBCommunication::FindEndpoints(const _tagPIF_PRINTER_& record) {
    const PIF_ERR fetched = FetchDevices();
    if (fetched != PIF_OK) return fetched;
    const std::string serial = GetPifText(record.serialNumber);

    for (const std::shared_ptr<USBDevice>& device : devices_) {
        USBDeviceDescriptor descriptor;
        if (device->GetDeviceDescriptor(descriptor) != USBResult::kSuccess ||
            descriptor.idVendor != record.vendorId || descriptor.idProduct != record.productId) {
            continue;
        }
        std::unique_ptr<USBDeviceHandle> handle;
        if (device->Open(handle) != USBResult::kSuccess) continue;
        std::string deviceSerial;
        // Printers of one model share both ids, so the serial number decides, with both texts
        // passed through GetPifText to compare them in the same form. Each continue from here on
        // destroys handle, which closes the device again.
        if (handle->GetStringDescriptorAscii(descriptor.iSerialNumber, deviceSerial) !=
                USBResult::kSuccess ||
            GetPifText(deviceSerial.data(), deviceSerial.size()) != serial) {
            continue;
        }
        USBConfigInfo config;
        if (device->GetConfigDescriptor(0, config) != USBResult::kSuccess) continue;
        const USBInterfaceScan scan = USBInterfaceScan::Of(config);
        // The printer-class interface is taken when there is no vendor interface or when
        // Reopen(true) asked for it. If the wanted kind is absent, the loop moves on to the next
        // device.
        const bool usePrinter = !scan.vendor.seen || reopenOnPrinterInterface_;
        const USBInterfaceScan::Choice& choice = usePrinter ? scan.printer : scan.vendor;
        if (!choice.seen) continue;

        device_ = device;
        handle_ = std::move(handle);
        endpoints_ = choice.endpoints;
        return PIF_OK;
    }
    return PIF_ERR_COMMUNICATION;
}

namespace {

// The three strings of a found device; an unreadable one stays empty.
void ReadStrings(USBDeviceHandle& handle, const USBDeviceDescriptor& descriptor,
                 PelokDeviceInfo& info) {
    int retries = kStringRetries;
    const std::pair<std::uint8_t, std::string*> strings[] = {
        {descriptor.iManufacturer, &info.manufacturer},
        {descriptor.iProduct, &info.model},
        {descriptor.iSerialNumber, &info.serialNumber}};
    for (const auto& [index, text] : strings) {
        for (;;) {
            std::string value;
            const int result = handle.GetStringDescriptorAscii(index, value);
            std::this_thread::sleep_for(kStringPause);
            if (result == USBResult::kSuccess) *text = GetPifText(value.data(), value.size());
            // The retries are shared: if the first string times out on its first read and all 10
            // repeats, the other two get a single read each. Errors other than a time-out are not
            // repeated.
            if (result != USBResult::kErrorTimeout || retries-- <= 0) break;
        }
    }
}

}  // namespace

PIF_ERR USBCommunication::FindDevices(Pelok* library) {
    const PIF_ERR fetched = FetchDevices();
    if (fetched != PIF_OK) return fetched;
    for (const std::shared_ptr<USBDevice>& device : devices_) {
        if (!library->GoOn()) return PIF_ERR_SEARCH;
        USBDeviceDescriptor descriptor;
        if (device->GetDeviceDescriptor(descriptor) != USBResult::kSuccess ||
            descriptor.idVendor != kMakerVendorId) {
            continue;
        }
        USBConfigInfo config;
        if (device->GetConfigDescriptor(0, config) != USBResult::kSuccess) continue;
        const USBInterfaceScan scan = USBInterfaceScan::Of(config);
        if (!scan.vendor.seen && !scan.printer.seen) continue;

        PelokDeviceInfo info;
        info.kind = _tagPIF_PRINTER_::kLibraryKind;
        info.interfaceType = PifInterface::kUsb;
        info.noVendorInterface = scan.vendor.seen ? 0 : 1;
        info.vendorId = descriptor.idVendor;
        info.productId = descriptor.idProduct;
        {
            // The block closes the device before ReportPrinter runs. A device that cannot be
            // opened is not reported; one with unreadable strings is.
            std::unique_ptr<USBDeviceHandle> handle;
            if (device->Open(handle) != USBResult::kSuccess) continue;
            ReadStrings(*handle, descriptor, info);
        }
        if (library->ReportPrinter(info) == PifSearchAnswer::kStop) {
            library->StopSearching();
            return PIF_ERR_SEARCH;
        }
    }
    return PIF_OK;
}

PIF_ERR USBCommunication::Search(Pelok* library, const _tagPIF_SEARCH_INFO_*) {
    if (library == nullptr) return PIF_ERR_NOT_INITIALIZED;
    const PIF_ERR result = FindDevices(library);
    if (result != PIF_OK && library->ReportError(result) == PifSearchAnswer::kStop) {
        library->StopSearching();
    }
    return result;
}

bool USBCommunication::UsesPrinterInterface() const {
    return deviceInfo_.noVendorInterface != 0 || reopenOnPrinterInterface_;
}

CommonCommunication* USBCommunication::Open(const _tagPIF_PRINTER_* record) {
    if (record == nullptr || transport_) return nullptr;
    // Taken before the search for the device, so that the library finds
    // this handle again by its key when the device is missing now.
    deviceInfo_.kind = record->kind;
    deviceInfo_.interfaceType = record->interfaceType;
    deviceInfo_.manufacturer = GetPifText(record->manufacturer);
    deviceInfo_.model = GetPifText(record->model);
    deviceInfo_.noVendorInterface = record->noVendorInterface;
    deviceInfo_.vendorId = record->vendorId;
    deviceInfo_.productId = record->productId;
    deviceInfo_.serialNumber = GetPifText(record->serialNumber);
    if (FindEndpoints(*record) != PIF_OK) {
        Close();
        return nullptr;
    }

    // The two flags are (true, true) without a vendor interface, (false, false) on the vendor
    // interface, and (false, true) while a printer that has one is reopened for a remote-mode
    // block.
    transport_ = std::make_unique<D4Transport>(*handle_, endpoints_, record->noVendorInterface != 0,
                                               UsesPrinterInterface());
    if (transport_->Init() != PIF_OK || transport_->OpenChannels() != PIF_OK) {
        Close();
        return nullptr;
    }
    return this;
}

// The transport works on *handle_, so its closing calls and its destruction must come before the
// handle goes. On a handle already closed this does nothing.
void USBCommunication::Close() {
    if (transport_) {
        transport_->CloseChannels();
        transport_->Exit();
        transport_.reset();
    }
    handle_.reset();
}

PIF_ERR USBCommunication::Reopen(bool onPrinterInterface) {
    // A separate copy, because Open writes deviceInfo_ while it reads the record it is given.
    const _tagPIF_PRINTER_ record = deviceInfo_.ToRecord();
    Close();
    // Set before Open, which reads it in FindEndpoints and UsesPrinterInterface. If Open fails,
    // the flag falls back to false and the handle stays closed, so a later Send returns
    // PIF_ERR_NOT_OPEN.
    reopenOnPrinterInterface_ = onPrinterInterface;
    if (Open(&record) != nullptr) return PIF_OK;
    reopenOnPrinterInterface_ = false;
    return PIF_ERR_DEVICE;
}

PIF_ERR USBCommunication::Exchange(PelokSendRecord& record) {
    if (deviceInfo_.noVendorInterface == 0 && !reopenOnPrinterInterface_) {
        if (record.mode == PelokSendMode::kRemote) {
            if (Reopen(true) != PIF_OK) return PIF_ERR_DEVICE;
        } else if (record.reply == nullptr || record.replySize == 0) {
            return PIF_ERR_PARAMETER;
        }
    }
    PIF_ERR result = transport_->Transact(record);
    // The flag is set here only after the remote-mode branch above. The way back is taken even
    // when the exchange failed, and its own failure replaces the exchange's result, because the
    // handle is then closed.
    if (reopenOnPrinterInterface_ && Reopen(false) != PIF_OK) result = PIF_ERR_DEVICE;
    return result;
}

PIF_ERR USBCommunication::Send(PelokSendRecord* record) {
    if (!transport_) return PIF_ERR_NOT_OPEN;
    if (record == nullptr || !ValidRecord(*record)) return PIF_ERR_PARAMETER;
    // Held across the whole Exchange, which may replace handle_ and transport_ on the way.
    std::lock_guard<std::mutex> lock(transferMutex_);
    return Exchange(*record);
}

PIF_ERR USBCommunication::GetStatus(std::int32_t* size, void* buffer) {
    if (!transport_) return PIF_ERR_NOT_OPEN;
    if (size == nullptr || *size < 0 || (*size > 0 && buffer == nullptr)) {
        return PIF_ERR_PARAMETER;
    }
    // A status request needs only the control channel, so it bypasses Exchange and its change of
    // interface. Size 0 with a null buffer is therefore accepted here, though Send refuses a D4
    // record without a reply buffer on a vendor interface.
    PelokSendRecord record;
    record.mode = PelokSendMode::kD4;
    record.data = D4Wire::kControlStatusRequest;
    record.length = sizeof(D4Wire::kControlStatusRequest);
    record.replySize = *size;
    record.reply = static_cast<std::uint8_t*>(buffer);
    record.timeoutMs = kStatusTimeoutMs;
    // The caller serialises; the lock keeps a status read from interleaving
    // with a Send all the same.
    std::lock_guard<std::mutex> lock(transferMutex_);
    const PIF_ERR result = transport_->Transact(record);
    if (result == PIF_OK || result == PIF_ERR_BUFFER) *size = record.replySize;
    return result;
}

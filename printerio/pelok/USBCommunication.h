#pragma once

#include <cstdint>
#include <memory>

#include "printerio/pelok/CommonCommunication.h"
#include "printerio/pelok/D4Transport.h"
#include "printerio/pelok/USBBackend.h"

// The suitable interfaces of a configuration: for each kind, the alternate
// setting to select and its bulk endpoints (a setting with both an IN and an
// OUT endpoint wins over one without; otherwise the last setting wins).
struct USBInterfaceScan {
    struct Choice {
        bool seen = false;
        D4Transport::Endpoints endpoints;
        bool Complete() const { return endpoints.in != 0 && endpoints.out != 0; }
    };
    Choice vendor;   // class 0xFF, subclass 0xAA
    Choice printer;  // class 7, subclass 1

    static USBInterfaceScan Of(const USBConfigInfo& config);
};

// The connection handle of a printer on USB: finds it by vendor id, product
// id and serial number, claims its vendor interface (class 0xFF, subclass
// 0xAA) or its printer-class interface (class 7, subclass 1) and speaks
// IEEE 1284.4 there. On a printer with a vendor interface the handle works
// with the control channel only and, for a remote-mode block, reopens on
// the printer-class interface for the data channel and back again.
//
// The library owns the handle; one thread at a time calls it (the caller
// serialises). Not copyable (through the base).
class USBCommunication : public CommonCommunication {
public:
    // The maker's USB vendor id: the devices the USB search reports.
    static constexpr std::uint16_t kMakerVendorId = 0x1F7A;

    // The handle shares backend; the libusb context is made on first use.
    explicit USBCommunication(std::shared_ptr<USBBackend> backend = USBBackend::Default());
    ~USBCommunication() override;

    // The USB search: every device of the maker's vendor id with a vendor
    // or printer-class interface goes to library->ReportPrinter. PIF_OK, or
    // the failure of the bus walk, which goes to library->ReportError first
    // (an answer of 0 stops the whole search). request is not used.
    PIF_ERR Search(Pelok* library, const _tagPIF_SEARCH_INFO_* request) override;
    // This handle, open on the device of record; null when it is open
    // already (nothing changed) or the device cannot be found, claimed or
    // entered. The device record takes record's USB fields in either case
    // (except the first), so the library reuses this handle for record.
    CommonCommunication* Open(const _tagPIF_PRINTER_* record) override;
    // Leaves 1284.4 and closes the device; the handle can be opened again.
    void Close() override;
    // One exchange: mode 0 on the control channel (reply buffer required),
    // mode 1 on the data channel. PIF_ERR_NOT_OPEN on a closed handle,
    // PIF_ERR_PARAMETER for a record that does not hold together,
    // PIF_ERR_DEVICE when the reopening around a remote-mode block fails,
    // else the exchange's result (see D4Transport::Transact).
    PIF_ERR Send(PelokSendRecord* record) override;
    // The status record through the control channel (1000 ms). *size is
    // in/out; it changes only with PIF_OK and PIF_ERR_BUFFER.
    PIF_ERR GetStatus(std::int32_t* size, void* buffer) override;

    // Finds and opens the device of record and chooses interface and
    // endpoints: PIF_OK, PIF_ERR_DEVICE (libusb cannot start),
    // PIF_ERR_COMMUNICATION (no such device).
    PIF_ERR FindEndpoints(const _tagPIF_PRINTER_& record);

    // Walks the bus for the maker's printers and reports each: PIF_OK,
    // PIF_ERR_DEVICE (libusb cannot start), or PIF_ERR_SEARCH when stopped
    // (the search told to stop, or a report answered 0).
    PIF_ERR FindDevices(Pelok* library);

    bool IsOpen() const { return transport_ != nullptr; }
    // The open transport, or null. For tests of the channels.
    const D4Transport* transport() const { return transport_.get(); }

private:
    PIF_ERR EnsureContext();
    PIF_ERR FetchDevices();
    bool UsesPrinterInterface() const;
    PIF_ERR Reopen(bool onPrinterInterface);
    PIF_ERR Exchange(PelokSendRecord& record);

    std::shared_ptr<USBBackend> backend_;
    // Destroyed in reverse order: the transport before the device handle,
    // every device before the context.
    std::unique_ptr<USBContext> context_;
    USBDeviceList devices_;
    std::shared_ptr<USBDevice> device_;
    std::unique_ptr<USBDeviceHandle> handle_;
    D4Transport::Endpoints endpoints_;
    std::unique_ptr<D4Transport> transport_;
    bool reopenOnPrinterInterface_ = false;
};

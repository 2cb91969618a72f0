#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The one seam between the USB handle and the bus: a context, its device
// list, descriptors, an open device and its bulk transfers, as libusb-1.0
// offers them (used synchronously, from the calling thread only). The real
// backend sits on libusb; tests put an in-process device behind it.
//
// Results are libusb's codes: 0 success, a negative USBResult otherwise.

namespace USBResult {
constexpr int kSuccess = 0;
constexpr int kErrorIO = -1;
constexpr int kErrorInvalidParam = -2;
constexpr int kErrorAccess = -3;
constexpr int kErrorNoDevice = -4;
constexpr int kErrorNotFound = -5;
constexpr int kErrorBusy = -6;
constexpr int kErrorTimeout = -7;
constexpr int kErrorPipe = -9;
constexpr int kErrorNotSupported = -12;
constexpr int kErrorOther = -99;
}  // namespace USBResult

struct USBDeviceDescriptor {
    std::uint16_t idVendor = 0;
    std::uint16_t idProduct = 0;
    std::uint8_t iManufacturer = 0;
    std::uint8_t iProduct = 0;
    std::uint8_t iSerialNumber = 0;
};

struct USBEndpointInfo {
    std::uint8_t address = 0;     // bit 7 set: IN
    std::uint8_t attributes = 0;  // bits 0-1: transfer type (2 = bulk)
};

// One alternate setting of one interface of a configuration.
struct USBAltSettingInfo {
    int interfaceNumber = 0;
    int alternateSetting = 0;
    std::uint8_t interfaceClass = 0;
    std::uint8_t interfaceSubClass = 0;
    std::vector<USBEndpointInfo> endpoints;
};

// A configuration descriptor as a flat list of every alternate setting of
// every interface, in descriptor order.
struct USBConfigInfo {
    std::vector<USBAltSettingInfo> altSettings;
};

// An open device. Destroying it closes the device (and releases nothing
// else: claimed interfaces are released by the caller first). Not copyable.
class USBDeviceHandle {
public:
    USBDeviceHandle() = default;
    USBDeviceHandle(const USBDeviceHandle&) = delete;
    USBDeviceHandle& operator=(const USBDeviceHandle&) = delete;
    virtual ~USBDeviceHandle() = default;

    // The ASCII string of descriptor `index` into out, at most 255 bytes.
    virtual int GetStringDescriptorAscii(std::uint8_t index, std::string& out) = 0;
    // 1 when a kernel driver is bound to the interface, 0 when none, or an error.
    virtual int KernelDriverActive(int interfaceNumber) = 0;
    virtual int DetachKernelDriver(int interfaceNumber) = 0;
    virtual int AttachKernelDriver(int interfaceNumber) = 0;
    virtual int ClaimInterface(int interfaceNumber) = 0;
    virtual int ReleaseInterface(int interfaceNumber) = 0;
    virtual int SetAltSetting(int interfaceNumber, int alternateSetting) = 0;
    // One bulk transfer on `endpoint` (bit 7 set: IN into data, else OUT
    // from data) of at most length bytes; *transferred gets the byte count,
    // which may be non-zero even when the result is kErrorTimeout.
    virtual int BulkTransfer(std::uint8_t endpoint, std::uint8_t* data, int length,
                             int* transferred, unsigned timeoutMs) = 0;
};

// One device of a device list; it stays valid while referenced, also after
// its list is gone. Not copyable.
class USBDevice {
public:
    USBDevice() = default;
    USBDevice(const USBDevice&) = delete;
    USBDevice& operator=(const USBDevice&) = delete;
    virtual ~USBDevice() = default;

    virtual int GetDeviceDescriptor(USBDeviceDescriptor& out) = 0;
    virtual int GetConfigDescriptor(std::uint8_t index, USBConfigInfo& out) = 0;
    // On success out holds the open device; it must be destroyed before the
    // context that listed this device.
    virtual int Open(std::unique_ptr<USBDeviceHandle>& out) = 0;
};

using USBDeviceList = std::vector<std::shared_ptr<USBDevice>>;

// A library context. Every device and handle obtained from it must be
// destroyed before it. Not copyable.
class USBContext {
public:
    USBContext() = default;
    USBContext(const USBContext&) = delete;
    USBContext& operator=(const USBContext&) = delete;
    virtual ~USBContext() = default;

    // The devices on the bus now (an empty list is a success).
    virtual int GetDeviceList(USBDeviceList& out) = 0;
};

// Makes contexts. Shared by every USB handle of the process.
class USBBackend {
public:
    USBBackend() = default;
    USBBackend(const USBBackend&) = delete;
    USBBackend& operator=(const USBBackend&) = delete;
    virtual ~USBBackend() = default;

    virtual int CreateContext(std::unique_ptr<USBContext>& out) = 0;

    // The backend new USB handles use: libusb unless a test set another.
    static std::shared_ptr<USBBackend> Default();
};

namespace testing_only {
// Makes USBBackend::Default() return backend (null: libusb again) for the
// handles created after the call.
void SetUSBBackendForTesting(std::shared_ptr<USBBackend> backend);
}  // namespace testing_only

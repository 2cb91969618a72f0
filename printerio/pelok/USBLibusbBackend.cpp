/*
 * Puts the USB interfaces on top of libusb. Control starts at USBBackend::Default, which picks the
 * backend; its context lists devices, and a device opens handles for transfers. The context, its
 * devices and their handles share one LibusbSession through shared pointers, so a caller may drop
 * them in any order. Failures come back as libusb's own negative codes, without exceptions or
 * translation. One mutex guards the choice of the process-wide backend; the USB calls themselves
 * take no lock here.
 */
#include "printerio/pelok/USBLibusbBackend.h"

#include <libusb-1.0/libusb.h>

#include <mutex>

// The methods below return libusb codes unchanged as plain ints, so callers can compare them with
// USBResult only while the two sets agree. A mismatch stops the build.
static_assert(USBResult::kErrorIO == LIBUSB_ERROR_IO);
static_assert(USBResult::kErrorInvalidParam == LIBUSB_ERROR_INVALID_PARAM);
static_assert(USBResult::kErrorAccess == LIBUSB_ERROR_ACCESS);
static_assert(USBResult::kErrorNoDevice == LIBUSB_ERROR_NO_DEVICE);
static_assert(USBResult::kErrorNotFound == LIBUSB_ERROR_NOT_FOUND);
static_assert(USBResult::kErrorBusy == LIBUSB_ERROR_BUSY);
static_assert(USBResult::kErrorTimeout == LIBUSB_ERROR_TIMEOUT);
static_assert(USBResult::kErrorPipe == LIBUSB_ERROR_PIPE);
static_assert(USBResult::kErrorNotSupported == LIBUSB_ERROR_NOT_SUPPORTED);
static_assert(USBResult::kErrorOther == LIBUSB_ERROR_OTHER);

namespace {

// Ends the libusb context once the last device or handle made from it is
// gone, whatever order their owners destroy them in.
struct LibusbSession {
    libusb_context* context = nullptr;
    ~LibusbSession() {
        // libusb_exit(nullptr) would act on libusb's default context, so a session that never
        // started must skip the call.
        if (context != nullptr) libusb_exit(context);
    }
};

// Takes ownership of an already open handle and closes it exactly once.
class LibusbHandle : public USBDeviceHandle {
public:
    LibusbHandle(std::shared_ptr<LibusbSession> session, libusb_device_handle* handle)
        : session_(std::move(session)), handle_(handle) {}
    // The body runs before the members are destroyed, so the session is still up during the close
    // even when this object holds its last reference.
    ~LibusbHandle() override { libusb_close(handle_); }

    int GetStringDescriptorAscii(std::uint8_t index, std::string& out) override {
        unsigned char buffer[256] = {};
        // A result of zero or more is a byte count, not a status. The count becomes the length of
        // the string and the caller gets LIBUSB_SUCCESS; a negative result leaves out untouched.
        const int n = libusb_get_string_descriptor_ascii(handle_, index, buffer, 255);
        if (n < 0) return n;
        out.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
        return LIBUSB_SUCCESS;
    }
    int KernelDriverActive(int interfaceNumber) override {
        // Three-way result: 1 when a kernel driver is attached, 0 when none is, negative on error.
        // Testing it only against LIBUSB_SUCCESS would misread the 1.
        return libusb_kernel_driver_active(handle_, interfaceNumber);
    }
    int DetachKernelDriver(int interfaceNumber) override {
        return libusb_detach_kernel_driver(handle_, interfaceNumber);
    }
    int AttachKernelDriver(int interfaceNumber) override {
        return libusb_attach_kernel_driver(handle_, interfaceNumber);
    }
    int ClaimInterface(int interfaceNumber) override {
        return libusb_claim_interface(handle_, interfaceNumber);
    }
    int ReleaseInterface(int interfaceNumber) override {
        return libusb_release_interface(handle_, interfaceNumber);
    }
    int SetAltSetting(int interfaceNumber, int alternateSetting) override {
        return libusb_set_interface_alt_setting(handle_, interfaceNumber, alternateSetting);
    }
    int BulkTransfer(std::uint8_t endpoint, std::uint8_t* data, int length, int* transferred,
                     unsigned timeoutMs) override {
        // The top bit of endpoint sets the direction, and a timeout of 0 waits without limit. Some
        // bytes may have moved before a timeout, so transferred matters on that error too.
        return libusb_bulk_transfer(handle_, endpoint, data, length, transferred, timeoutMs);
    }

private:
    std::shared_ptr<LibusbSession> session_;
    libusb_device_handle* handle_;
};

// Flattens interfaces and their alternate settings into one list, in descriptor order. Two
// interfaces with 1 and 3 settings give 4 entries, told apart by interfaceNumber and
// alternateSetting. Values are copied, so the result holds no pointers into libusb memory.
USBConfigInfo CopyConfig(const libusb_config_descriptor& config) {
    USBConfigInfo info;
    for (int i = 0; i < config.bNumInterfaces; ++i) {
        const libusb_interface& interface = config.interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a) {
            const libusb_interface_descriptor& setting = interface.altsetting[a];
            USBAltSettingInfo alt;
            alt.interfaceNumber = setting.bInterfaceNumber;
            alt.alternateSetting = setting.bAlternateSetting;
            alt.interfaceClass = setting.bInterfaceClass;
            alt.interfaceSubClass = setting.bInterfaceSubClass;
            for (int e = 0; e < setting.bNumEndpoints; ++e) {
                alt.endpoints.push_back(
                    {setting.endpoint[e].bEndpointAddress, setting.endpoint[e].bmAttributes});
            }
            info.altSettings.push_back(std::move(alt));
        }
    }
    return info;
}

class LibusbDevice : public USBDevice {
public:
    // Takes its own device reference, so the device stays valid after the list it came from is
    // freed.
    LibusbDevice(std::shared_ptr<LibusbSession> session, libusb_device* device)
        : session_(std::move(session)), device_(libusb_ref_device(device)) {}
    ~LibusbDevice() override { libusb_unref_device(device_); }

    int GetDeviceDescriptor(USBDeviceDescriptor& out) override {
        // Filled locally first, so out changes only on success.
        libusb_device_descriptor descriptor{};
        const int result = libusb_get_device_descriptor(device_, &descriptor);
        if (result != LIBUSB_SUCCESS) return result;
        out.idVendor = descriptor.idVendor;
        out.idProduct = descriptor.idProduct;
        out.iManufacturer = descriptor.iManufacturer;
        out.iProduct = descriptor.iProduct;
        out.iSerialNumber = descriptor.iSerialNumber;
        return LIBUSB_SUCCESS;
    }
    int GetConfigDescriptor(std::uint8_t index, USBConfigInfo& out) override {
        libusb_config_descriptor* config = nullptr;
        const int result = libusb_get_config_descriptor(device_, index, &config);
        if (result != LIBUSB_SUCCESS) return result;
        // The copy must come before the free, which also releases the nested interface and
        // endpoint arrays.
        out = CopyConfig(*config);
        libusb_free_config_descriptor(config);
        return LIBUSB_SUCCESS;
    }
    int Open(std::unique_ptr<USBDeviceHandle>& out) override {
        libusb_device_handle* handle = nullptr;
        const int result = libusb_open(device_, &handle);
        if (result != LIBUSB_SUCCESS) return result;
        // The handle gets its own share of the session and can therefore outlive both this device
        // object and the context.
        out = std::make_unique<LibusbHandle>(session_, handle);
        return LIBUSB_SUCCESS;
    }

private:
    std::shared_ptr<LibusbSession> session_;
    libusb_device* device_;
};

class LibusbContext : public USBContext {
public:
    explicit LibusbContext(std::shared_ptr<LibusbSession> session) : session_(std::move(session)) {}

    int GetDeviceList(USBDeviceList& out) override {
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(session_->context, &list);
        // A negative count is an error code; no list was allocated then, so there is nothing to
        // free.
        if (count < 0) return static_cast<int>(count);
        USBDeviceList devices;
        for (ssize_t i = 0; i < count; ++i) {
            devices.push_back(std::make_shared<LibusbDevice>(session_, list[i]));
        }
        // Each copied device took its own reference.
        libusb_free_device_list(list, 1);
        out = std::move(devices);
        return LIBUSB_SUCCESS;
    }

private:
    std::shared_ptr<LibusbSession> session_;
};

}  // namespace

int USBLibusbBackend::CreateContext(std::unique_ptr<USBContext>& out) {
    auto session = std::make_shared<LibusbSession>();
    const int result = libusb_init(&session->context);
    if (result != LIBUSB_SUCCESS) {
        // Keeps the session's destructor from ending a context that failed to start.
        session->context = nullptr;
        return result;
    }
    out = std::make_unique<LibusbContext>(std::move(session));
    return LIBUSB_SUCCESS;
}

namespace {
// Function-local statics are built on first use, so both helpers work even when called during
// another file's static initialization.
std::mutex& DefaultBackendMutex() {
    static std::mutex mutex;
    return mutex;
}
// Holds the override, null when there is none. Callers must hold DefaultBackendMutex.
std::shared_ptr<USBBackend>& TestBackend() {
    static std::shared_ptr<USBBackend> backend;
    return backend;
}
}  // namespace

std::shared_ptr<USBBackend> USBBackend::Default() {
    std::lock_guard<std::mutex> lock(DefaultBackendMutex());
    // The override is checked on each call, so setting or clearing it takes effect at once. The
    // libusb backend is made on the first call without an override and then reused.
    if (TestBackend()) return TestBackend();
    static const std::shared_ptr<USBBackend> libusb = std::make_shared<USBLibusbBackend>();
    return libusb;
}

void testing_only::SetUSBBackendForTesting(std::shared_ptr<USBBackend> backend) {
    std::lock_guard<std::mutex> lock(DefaultBackendMutex());
    // Null restores the libusb backend. Callers that already hold the previous backend keep it. If
    // this was its last reference, it is destroyed under the lock, so its destructor must not call
    // Default.
    TestBackend() = std::move(backend);
}

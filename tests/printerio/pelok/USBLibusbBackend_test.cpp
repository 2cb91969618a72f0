/*
 * Runs the libusb backend against the real library, with no fake in between, so the checks hold
 * whatever is plugged in. One test walks context, device list and descriptors, one opens through a
 * USBCommunication handle, and the last swaps the process-wide default backend and puts it back.
 */
#include "printerio/pelok/USBLibusbBackend.h"

#include <gtest/gtest.h>

#include "printerio/pelok/USBCommunication.h"
#include "tests/printerio/pelok/USBFakePrinter.h"

namespace {

// The real libusb: it starts and walks whatever bus this machine has (none
// on the build machines, so the list is usually empty).
TEST(USBLibusbBackendTest, EnumeratesTheRealBus) {
    USBLibusbBackend backend;
    std::unique_ptr<USBContext> context;
    const int result = backend.CreateContext(context);
    // A failed start must give a negative code and leave the context null. The test is then
    // skipped, since that depends on the machine.
    if (result != USBResult::kSuccess) {
        EXPECT_LT(result, 0);
        EXPECT_EQ(context, nullptr);
        GTEST_SKIP() << "libusb cannot start here: " << result;
    }
    USBDeviceList devices;
    ASSERT_EQ(context->GetDeviceList(devices), USBResult::kSuccess);
    for (const auto& device : devices) {
        USBDeviceDescriptor descriptor;
        EXPECT_EQ(device->GetDeviceDescriptor(descriptor), USBResult::kSuccess);
    }
    // Devices may outlive both their list and the context object.
    context.reset();
    devices.clear();
}

TEST(USBLibusbBackendTest, HandleOnTheRealBusFindsNoSuchPrinter) {
    USBCommunication handle(std::make_shared<USBLibusbBackend>());
    _tagPIF_PRINTER_ record;
    record.interfaceType = PifInterface::kUsb;
    record.vendorId = USBCommunication::kMakerVendorId;
    record.productId = 0xFFFE;
    SetPifText(record.serialNumber, "NO-SUCH-PRINTER");
    EXPECT_EQ(handle.Open(&record), nullptr);
    std::int32_t size = 8;
    std::uint8_t buffer[8];
    // The failed Open leaves the handle closed, so a status request gets the not-open error.
    EXPECT_EQ(handle.GetStatus(&size, buffer), PIF_ERR_NOT_OPEN);
}

TEST(USBLibusbBackendTest, DefaultIsLibusbUnlessATestSetsAnother) {
    EXPECT_NE(dynamic_cast<USBLibusbBackend*>(USBBackend::Default().get()), nullptr);
    auto bus = std::make_shared<usbfake::FakeBus>();
    testing_only::SetUSBBackendForTesting(bus);
    EXPECT_EQ(USBBackend::Default(), bus);
    // Null removes the fake, after which Default() yields a libusb backend again.
    testing_only::SetUSBBackendForTesting(nullptr);
    EXPECT_NE(dynamic_cast<USBLibusbBackend*>(USBBackend::Default().get()), nullptr);
}

}  // namespace

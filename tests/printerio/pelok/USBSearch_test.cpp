/*
 * Tests the USB search from the plugged-in devices to the records handed to the callbacks. Each
 * test plugs fake printers into the bus, calls Search(), which blocks until the end of the search
 * is signalled, and then reads what was collected in found, errors and ends. A null record is the
 * end signal, and it is expected after failed and stopped searches too. The callbacks and the
 * waiting test share those members under one mutex.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "printerio/pelok/Pelok.h"
#include "printerio/pelok/USBCommunication.h"
#include "tests/printerio/pelok/USBFakePrinter.h"

namespace {

using usbfake::FakeBus;
using usbfake::FakePrinter;

// Runs one USB search through the library on the fake bus and collects what
// the callbacks saw.
class USBSearchTest : public ::testing::Test {
protected:
    USBSearchTest() : bus(std::make_shared<FakeBus>()) {
        testing_only::SetUSBBackendForTesting(bus);
    }
    ~USBSearchTest() override { testing_only::SetUSBBackendForTesting(nullptr); }

    std::shared_ptr<FakePrinter> Plug(const std::string& serial) {
        auto printer = std::make_shared<FakePrinter>();
        printer->serial = serial;
        bus->printers.push_back(printer);
        return printer;
    }

    // The answer is returned for each printer found, so a test can steer the walk. The end signal
    // and errors are answered with kGoOn regardless.
    void Search(int answer = PifSearchAnswer::kGoOn) {
        _tagPIF_SEARCH_INFO_ request;
        request.flags = PifInterface::kUsb;
        request.resultCallback = [this, answer](const _tagPIF_PRINTER_* record) {
            std::lock_guard<std::mutex> lock(mutex);
            if (record == nullptr) {
                ++ends;
                cv.notify_all();
                return PifSearchAnswer::kGoOn;
            }
            // Stores a copy, so the tests can examine the record after the callback has returned.
            found.push_back(*record);
            return answer;
        };
        request.errorCallback = [this](PIF_ERR code) {
            std::lock_guard<std::mutex> lock(mutex);
            errors.push_back(code);
            return PifSearchAnswer::kGoOn;
        };
        Pelok library;
        ASSERT_EQ(library.Search(&request), PIF_OK);
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers an end signal that came before the wait began. Without a signal the
        // wait fails after 30 seconds instead of hanging.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [this] { return ends > 0; }));
    }

    std::shared_ptr<FakeBus> bus;
    std::mutex mutex;
    std::condition_variable cv;
    int ends = 0;
    std::vector<_tagPIF_PRINTER_> found;
    std::vector<PIF_ERR> errors;
};

// Five devices are plugged in and two are reported. The others drop out for a foreign vendor id,
// for having no printer interface, and for refusing to open; the last is skipped without an error
// callback.
TEST_F(USBSearchTest, ReportsTheMakersPrintersWithTheirRecords) {
    Plug("BOTH");
    auto printerOnly = Plug("PRINTER-ONLY");
    printerOnly->config.altSettings = {usbfake::PrinterSetting()};
    printerOnly->product = "VT-K2700 Series";
    auto foreign = Plug("FOREIGN");
    foreign->vendorId = 0x1234;
    auto storage = Plug("STORAGE");
    storage->config.altSettings = {usbfake::Setting(0, 0, 0x08, 0x06, {})};
    auto locked = Plug("LOCKED");
    locked->openFails = true;

    Search();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(found.size(), 2u);

    const _tagPIF_PRINTER_& both = found[0];
    EXPECT_EQ(both.kind, 10000);
    EXPECT_EQ(both.interfaceType, PifInterface::kUsb);
    EXPECT_EQ(GetPifText(both.manufacturer), "ZELKO");
    EXPECT_EQ(GetPifText(both.model), "VT-K4700 Series");
    EXPECT_EQ(GetPifText(both.serialNumber), "BOTH");
    EXPECT_EQ(GetPifText(both.address), "");
    EXPECT_EQ(both.noVendorInterface, 0);
    EXPECT_EQ(both.vendorId, USBCommunication::kMakerVendorId);
    EXPECT_EQ(both.productId, 0x0123);

    EXPECT_EQ(GetPifText(found[1].serialNumber), "PRINTER-ONLY");
    EXPECT_EQ(GetPifText(found[1].model), "VT-K2700 Series");
    // Its only setting is the printer one, so the flag is set, while the default configuration
    // above leaves it at 0.
    EXPECT_EQ(found[1].noVendorInterface, 1);
}

TEST_F(USBSearchTest, FoundRecordOpensTheSamePrinter) {
    auto printer = Plug("OPEN-ME");
    Search();
    ASSERT_EQ(found.size(), 1u);
    // Built directly on the fake bus, bypassing the library, to show that the record alone is
    // enough to find the printer. A successful Open returns the handle itself.
    USBCommunication handle(bus);
    EXPECT_EQ(handle.Open(&found[0]), &handle);
}

// Strings end at their first NUL, as they do in the stored record.
TEST_F(USBSearchTest, NulPaddedStringsEndAtTheirFirstNul) {
    // The explicit length keeps the NULs in the string: six letters and three NULs make 9. Without
    // it the constructor would stop at the first NUL.
    auto printer = Plug(std::string("PADDED\0\0\0", 9));
    printer->product = std::string("VT-K4700 Series\0junk", 20);
    Search();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(GetPifText(found[0].serialNumber), "PADDED");
    EXPECT_EQ(GetPifText(found[0].model), "VT-K4700 Series");
    USBCommunication handle(bus);
    // The shortened serial in the record must still match the padded one the device reports.
    EXPECT_EQ(handle.Open(&found[0]), &handle);
}

// A string gets one read plus ten repetitions, eleven in all. With 10 timeouts the eleventh read
// succeeds; with 11 the manufacturer, read first, uses them all up and stays empty, and the later
// strings read normally.
TEST_F(USBSearchTest, StringReadsThatTimeOutAreRepeatedTenTimesAtMost) {
    Plug("A")->stringTimeouts = 10;  // ten repetitions suffice
    Plug("B")->stringTimeouts = 11;  // the first string stays empty
    Search();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(GetPifText(found[0].manufacturer), "ZELKO");
    EXPECT_EQ(GetPifText(found[0].serialNumber), "A");
    EXPECT_EQ(GetPifText(found[1].manufacturer), "");
    EXPECT_EQ(GetPifText(found[1].model), "VT-K4700 Series");
    EXPECT_EQ(GetPifText(found[1].serialNumber), "B");
}

TEST_F(USBSearchTest, AnAnswerOfZeroStopsTheWalk) {
    Plug("FIRST");
    Plug("SECOND");
    Search(PifSearchAnswer::kStop);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(GetPifText(found[0].serialNumber), "FIRST");
    // Stopping early is reported as a search error, yet the end signal still comes once.
    EXPECT_EQ(errors, std::vector<PIF_ERR>{PIF_ERR_SEARCH});
    EXPECT_EQ(ends, 1);
}

TEST_F(USBSearchTest, OtherAnswersLetTheWalkGoOn) {
    Plug("FIRST");
    Plug("SECOND");
    // 7 stands for an answer that is neither of the named ones; it does not stop the walk.
    Search(7);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(USBSearchTest, LibusbThatCannotStartIsReported) {
    Plug("ANY");
    bus->initFails = true;
    Search();
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(errors, std::vector<PIF_ERR>{PIF_ERR_DEVICE});
    // The end signal must follow the error, or Search() would wait until its time limit.
    EXPECT_EQ(ends, 1);
}

// Finding nothing is not an error: the end signal is the only callback.
TEST_F(USBSearchTest, EmptyBusEndsTheSearchQuietly) {
    Search();
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ends, 1);
}

}  // namespace

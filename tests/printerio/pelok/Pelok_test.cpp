/*
 * Tests the library's public PIF calls from opening a printer to searching the network, with
 * simulated printers on loopback addresses. PIF_Initialize and PIF_Terminate frame a state shared
 * by the whole process, which holds the handles and the one search that may run. Opening looks up
 * a handle by the printer's key and reuses it, and sending and status calls work on that handle. A
 * search runs on its own threads and reports through callbacks, which Collector gathers under a
 * mutex until a null record marks the end. Tests therefore wait for that end, or call
 * PIF_Terminate, before the collector goes away.
 */
#include "printerio/pelok/Pelok.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "printerio/pelok/LanEndpoints.h"
#include "printerio/pelok/PIF.h"
#include "printerio/pelok/PelokLog.h"
#include "tests/common/Files.h"
#include "tests/common/Scratch.h"
#include "tests/printerio/pelok/LanRecord.h"
#include "tests/printerio/pelok/PrinterSimProcess.h"

namespace {

using simtest::PrinterSimProcess;

// The identity the simulated printer reports.
constexpr char kSimIdentity[] = "SIM0000001";

// The library's state outlives a single test, so it is torn down on both sides: before, to drop
// what another test left, and after, to leave nothing running. PIF_Terminate can be called without
// a prior PIF_Initialize.
class PifTest : public ::testing::Test {
protected:
    void SetUp() override { PIF_Terminate(); }
    void TearDown() override { PIF_Terminate(); }
};

TEST_F(PifTest, NothingWorksBeforeInitialize) {
    _tagPIF_PRINTER_ record = testutil::LanRecord("127.0.0.1", kSimIdentity);
    PelokSendRecord send;
    std::int32_t size = 4;
    char buffer[4];
    _tagPIF_SEARCH_INFO_ search;
    EXPECT_EQ(nullptr, PIF_Open(&record));
    // The missing initialization is reported ahead of the null handle; once initialized, the same
    // null handle gives PIF_ERR_NOT_OPEN instead.
    EXPECT_EQ(PIF_ERR_NOT_INITIALIZED, PIF_Send(nullptr, &send));
    EXPECT_EQ(PIF_ERR_NOT_INITIALIZED, PIF_GetStatus(nullptr, &size, buffer));
    EXPECT_EQ(PIF_ERR_NOT_INITIALIZED, PIF_Search(&search));
    PIF_Close(nullptr);
}

TEST_F(PifTest, SecondInitializeKeepsTheHandles) {
    PrinterSimProcess sim;
    EXPECT_EQ(PIF_OK, PIF_Initialize());
    const _tagPIF_PRINTER_ record = testutil::LanRecord("127.0.0.1", kSimIdentity);
    CommonCommunication* handle = PIF_Open(&record);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(PIF_OK, PIF_Initialize());
    std::vector<std::uint8_t> buffer(1024);
    std::int32_t size = 1024;
    // The handle was obtained before the second PIF_Initialize, so this call works only if that
    // one did not rebuild the handle list. The size goes in by address, set to the buffer's
    // capacity.
    EXPECT_EQ(PIF_OK, PIF_GetStatus(handle, &size, buffer.data()));
    EXPECT_GT(size, 0);
}

TEST_F(PifTest, SameLanPrinterGetsItsHandleBack) {
    PrinterSimProcess sim;
    PIF_Initialize();
    const _tagPIF_PRINTER_ record = testutil::LanRecord("127.0.0.1", kSimIdentity);
    CommonCommunication* first = PIF_Open(&record);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, PIF_Open(&record));
    // Moved: the address is no part of the key; the handle takes the new one.
    const _tagPIF_PRINTER_ moved = testutil::LanRecord("127.0.0.3", kSimIdentity);
    EXPECT_EQ(first, PIF_Open(&moved));
    EXPECT_EQ("127.0.0.3", first->GetDeviceInfo().address);
    // Closed, the handle stays valid and opens again.
    PIF_Close(first);
    EXPECT_EQ(first, PIF_Open(&record));
    // Another identity is another printer.
    _tagPIF_PRINTER_ other = testutil::LanRecord("127.0.0.1", kSimIdentity);
    SetPifText(other.identity, "OTHER");
    // The address and model are the same as before, so the identity alone makes this a new handle.
    CommonCommunication* second = PIF_Open(&other);
    EXPECT_NE(nullptr, second);
    EXPECT_NE(first, second);
}

// A printer missing from the printers table leaves a zero record: no
// printer, not a LAN printer without address.
TEST_F(PifTest, ZeroRecordOpensNothing) {
    PIF_Initialize();
    const _tagPIF_PRINTER_ zero;
    EXPECT_EQ(nullptr, PIF_Open(&zero));
    EXPECT_EQ(nullptr, PIF_Open(nullptr));
}

// A record that cannot be opened keeps its one handle: every later open of
// it tries that handle again instead of adding another.
TEST(PelokHandleListTest, FailingLanRecordKeepsOneHandle) {
    // A Pelok object of its own is used instead of the shared library state, so the handle count
    // starts from nothing and PIF_Initialize is not needed.
    Pelok library;
    const _tagPIF_PRINTER_ unreachable = testutil::LanRecord("", "");  // no address, no identity
    for (int i = 0; i < 5; ++i) EXPECT_EQ(nullptr, library.Open(&unreachable));
    EXPECT_EQ(1u, library.HandleCount());
    // The same key, now with an address: that handle opens.
    const _tagPIF_PRINTER_ reachable = testutil::LanRecord("127.0.0.1", "");
    CommonCommunication* handle = library.Open(&reachable);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(1u, library.HandleCount());
    EXPECT_EQ(handle, library.Open(&reachable));
    // Another printer that fails gets a handle of its own, once.
    const _tagPIF_PRINTER_ other = testutil::LanRecord("", "", "VT-K6300 Series");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nullptr, library.Open(&other));
    EXPECT_EQ(2u, library.HandleCount());
}

TEST_F(PifTest, SendChecksItsRecordBeforeAnyTraffic) {
    PrinterSimProcess sim;
    PIF_Initialize();
    const _tagPIF_PRINTER_ record = testutil::LanRecord("127.0.0.1", kSimIdentity);
    CommonCommunication* handle = PIF_Open(&record);
    ASSERT_NE(nullptr, handle);
    const std::vector<std::uint8_t> data = {'d', 'i'};
    PelokSendRecord r;
    r.mode = PelokSendMode::kD4;
    r.raw = true;
    r.data = data.data();
    r.length = 2;
    r.timeoutMs = 100;
    EXPECT_EQ(PIF_ERR_PARAMETER, PIF_Send(handle, &r));  // a D4 command needs a reply buffer
    r.data = nullptr;
    r.mode = PelokSendMode::kRemote;
    EXPECT_EQ(PIF_ERR_PARAMETER, PIF_Send(handle, &r));  // every send needs data
    // Both rejected sends left no request at the simulator, and neither did the PIF_Open before
    // them.
    EXPECT_TRUE(sim.Requests().empty());
    r.data = data.data();
    r.timeoutMs = PelokSendRecord::kNoReply;
    EXPECT_EQ(PIF_OK, PIF_Send(handle, &r));  // mode 1 without reply buffer is accepted
    EXPECT_EQ(PIF_ERR_NOT_OPEN, PIF_Send(nullptr, &r));
}

TEST_F(PifTest, TraceFollowsTheDirectory) {
    const std::string root = testutil::MakeScratchDirectory("pelok-trace");
    const std::string dir = root + "/Pelok";
    testing_only::SetPelokLogDirectoryForTesting(dir);
    PIF_Initialize();
    const _tagPIF_PRINTER_ record = testutil::LanRecord("127.0.0.1", kSimIdentity);
    PIF_Open(&record);
    EXPECT_FALSE(boost::filesystem::exists(dir));

    boost::filesystem::create_directory(dir);
    PIF_Open(&record);
    std::ostringstream address;
    // Hex without a 0x prefix, the way the trace prints the address of the record passed to
    // PIF_Open.
    address << std::hex << reinterpret_cast<std::uintptr_t>(&record);
    const std::regex line(R"(\[\d{4}/\d\d/\d\d\((Sun|Mon|Tue|Wed|Thu|Fri|Sat)\) \d\d:\d\d:\d\d\] )"
                          R"(Open\(\d+\) : ----- Open Start )" +
                          address.str() + " -----\n");
    const std::string text = testutil::ReadFile(dir + "/log.txt");
    // The whole file must match one line. That shows that the earlier PIF_Open, made without the
    // directory, left nothing behind, and that one open writes a single line.
    EXPECT_TRUE(std::regex_match(text, line)) << text;

    boost::filesystem::remove_all(dir);
    PIF_Open(&record);
    EXPECT_FALSE(boost::filesystem::exists(dir));
    // The log directory setting is not part of what the fixture resets, so it is pointed back at a
    // path that does not exist and later tests leave no trace.
    testing_only::SetPelokLogDirectoryForTesting("/nonexistent/Pelok");
    boost::filesystem::remove_all(root);
}

// Collects what a search reports, on the search's threads.
class Collector {
public:
    // The callbacks capture this collector, so it must stay alive until the search has ended.
    // Addresses or broadcast are left for the caller to fill in.
    _tagPIF_SEARCH_INFO_ Request(std::int32_t flags, std::int32_t timeMs) {
        _tagPIF_SEARCH_INFO_ r;
        r.flags = flags;
        r.searchTimeMs = timeMs;
        r.resultCallback = [this](const _tagPIF_PRINTER_* p) { return OnResult(p); };
        r.errorCallback = [this](PIF_ERR e) {
            std::lock_guard<std::mutex> lock(mutex_);
            errors_.push_back(e);
            return PifSearchAnswer::kGoOn;
        };
        return r;
    }
    // Waits for the end-of-search call (of the n-th search).
    bool WaitForEnd(int n = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Counting ends instead of waiting for a signal means an end that came before this call is
        // not missed. The result is false if the n-th end does not arrive within 30 seconds.
        return ended_.wait_for(lock, std::chrono::seconds(30), [this, n] { return ends_ >= n; });
    }
    std::vector<PelokDeviceInfo> Found() {
        std::lock_guard<std::mutex> lock(mutex_);
        return found_;
    }
    int Ends() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ends_;
    }
    // Returned for each printer reported. The search's threads read it under the mutex but tests
    // write it without, so set it before PIF_Search.
    int answer = PifSearchAnswer::kGoOn;

private:
    int OnResult(const _tagPIF_PRINTER_* p) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A null record is the end-of-search call. It is counted, not stored, and its return value
        // does not depend on the chosen answer.
        if (p == nullptr) {
            ++ends_;
            ended_.notify_all();
            return 0;
        }
        // The end count is not reset between searches, so a collector used for a second search
        // must not expect printers from it.
        EXPECT_EQ(0, ends_) << "a printer reported after an end";
        EXPECT_EQ(_tagPIF_PRINTER_::kLibraryKind, p->kind);
        // Stored as a copy, so the results do not depend on the record after the callback returns.
        found_.push_back(PelokDeviceInfo::FromRecord(*p));
        return answer;
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<PelokDeviceInfo> found_;
    std::vector<PIF_ERR> errors_;
    int ends_ = 0;
};

TEST_F(PifTest, SearchNeedsAResultCallback) {
    PIF_Initialize();
    _tagPIF_SEARCH_INFO_ r;
    r.flags = PifInterface::kIpv4;
    // The flags are valid here, so it is the missing result callback that makes the request fail.
    EXPECT_EQ(PIF_ERR_PARAMETER, PIF_Search(&r));
    EXPECT_EQ(PIF_ERR_PARAMETER, PIF_Search(nullptr));
}

TEST_F(PifTest, SearchReportsTheMakersPrintersAtTheListedAddresses) {
    PrinterSimProcess first("127.0.0.1");
    PrinterSimProcess second("127.0.0.2", {"--snmp-port", std::to_string(first.SnmpPort())}, false);
    PrinterSimProcess other("127.0.0.3", {"--snmp-port", std::to_string(first.SnmpPort())}, false);
    // This maker's name begins with ZELKO, so comparing just the start of the name would let the
    // printer through. It is listed and answers, yet must not be reported.
    other.Set("device_id", simtest::Bytes("MFG:ZELKOX;MDL:VT-K4700 Series;"));
    PIF_Initialize();
    Collector c;
    _tagPIF_SEARCH_INFO_ r = c.Request(PifInterface::kIpv4, 700);
    r.ipv4Addresses = "127.0.0.3 127.0.0.1 127.0.0.2";
    ASSERT_EQ(PIF_OK, PIF_Search(&r));
    // The first search still has most of its 700 ms left, so the second request is refused and
    // does not wait its turn.
    EXPECT_EQ(PIF_ERR_SEARCH, PIF_Search(&r));  // one search at a time
    ASSERT_TRUE(c.WaitForEnd());
    std::set<std::string> addresses;
    for (const PelokDeviceInfo& d : c.Found()) {
        EXPECT_EQ("ZELKO", d.manufacturer);
        EXPECT_EQ("SIM0000001", d.identity);
        EXPECT_EQ("0026AB010203", d.macAddress);
        addresses.insert(d.address);
    }
    EXPECT_EQ((std::set<std::string>{"127.0.0.1", "127.0.0.2"}), addresses);
    PIF_Terminate();  // waits for the search to be idle
    // The end was already delivered before PIF_Terminate, which must not deliver it again.
    EXPECT_EQ(1, c.Ends());
}

TEST_F(PifTest, SearchWithoutTimeEndsAtOnce) {
    PrinterSimProcess sim;
    PIF_Initialize();
    Collector c;
    _tagPIF_SEARCH_INFO_ r = c.Request(PifInterface::kIpv4, 0);
    r.ipv4Addresses = "127.0.0.1";
    ASSERT_EQ(PIF_OK, PIF_Search(&r));
    ASSERT_TRUE(c.WaitForEnd());
    EXPECT_TRUE(c.Found().empty());
    // With a search time of zero the end call still comes, but no request goes out.
    EXPECT_TRUE(sim.Requests().empty());
    // The library is free again.
    PIF_ERR again = PIF_ERR_SEARCH;
    // The end callback can arrive shortly before the library is ready for another search. The loop
    // retries while it is refused, up to 100 times with 10 ms between tries, so about a second at
    // most.
    for (int i = 0; i < 100 && (again = PIF_Search(&r)) == PIF_ERR_SEARCH; ++i) ::usleep(10000);
    EXPECT_EQ(PIF_OK, again);
    // The same collector serves both searches, so the second end brings the count to two.
    EXPECT_TRUE(c.WaitForEnd(2));
}

TEST_F(PifTest, AnswerZeroStopsTheSearch) {
    PrinterSimProcess sim;
    PIF_Initialize();
    Collector c;
    // The first printer reported is answered with a stop, so the collector must end up with one
    // record although the search was given 20 seconds.
    c.answer = PifSearchAnswer::kStop;
    _tagPIF_SEARCH_INFO_ r = c.Request(PifInterface::kIpv4, 20000);
    r.ipv4Addresses = "127.0.0.1";
    ASSERT_EQ(PIF_OK, PIF_Search(&r));
    ASSERT_TRUE(c.WaitForEnd());  // long before the search time
    EXPECT_EQ(1u, c.Found().size());
}

TEST_F(PifTest, TerminateWaitsForARunningSearch) {
    PrinterSimProcess sim;
    PIF_Initialize();
    Collector c;
    _tagPIF_SEARCH_INFO_ r = c.Request(PifInterface::kIpv4, 20000);
    r.ipv4Addresses = "127.0.0.1";
    ASSERT_EQ(PIF_OK, PIF_Search(&r));
    PIF_Terminate();
    // There is no wait here on purpose: the end callback must already have run by the time
    // PIF_Terminate returns.
    EXPECT_EQ(1, c.Ends());
}

// Three sub-searches at once; the end comes once, after the last.
TEST(PelokSearchConcurrencyTest, AllPartsEndBeforeTheEndOfSearch) {
    // This test is outside the fixture, so it clears the shared library state itself and
    // terminates again at the end.
    PIF_Terminate();
    PrinterSimProcess v4("127.0.0.1");
    PrinterSimProcess v6("::1", {"--snmp-port", std::to_string(v4.SnmpPort())}, false);
    // Broadcasts are redirected to the two loopback addresses where the simulators listen, because
    // the request below lists no addresses. This has to be set before the search starts.
    testing_only::SetBroadcastTargetsForTesting("127.0.0.1", "::1");
    PIF_Initialize();
    Collector c;
    _tagPIF_SEARCH_INFO_ r =
        c.Request(PifInterface::kUsb | PifInterface::kIpv4 | PifInterface::kIpv6, 700);
    r.broadcast = true;
    ASSERT_EQ(PIF_OK, PIF_Search(&r));
    ASSERT_TRUE(c.WaitForEnd());
    std::set<std::string> addresses;
    for (const PelokDeviceInfo& d : c.Found()) addresses.insert(d.address);
    EXPECT_EQ((std::set<std::string>{"127.0.0.1", "::1"}), addresses);
    PIF_Terminate();
    // Three parts finish at their own times, but the count shows that they share a single end
    // call, even after PIF_Terminate has returned.
    EXPECT_EQ(1, c.Ends());
    testing_only::SetBroadcastTargetsForTesting("", "");
}

}  // namespace

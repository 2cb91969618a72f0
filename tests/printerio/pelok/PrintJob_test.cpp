/*
 * Plays the printer for jobs sent over LPD and IPP and compares what arrived byte for byte. The
 * LPD tests run a one-connection server on a thread and point the sending code at it through
 * SetPrinterPortsForTesting, whose arguments are the SNMP, LPD and IPP ports. That setting is
 * shared by the whole process, so whoever sets it puts back zeros. Expected LPD bytes are the
 * handshake, the enter sequence, the block and the exit sequence in that order. The IPP jobs that
 * arrive go to a simulator process, which reports them as JSON.
 */
#include "printerio/pelok/PrintJob.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "printerio/pelok/LanEndpoints.h"
#include "printerio/pelok/RemoteModeFrame.h"
#include "tests/printerio/pelok/PrinterSimProcess.h"

namespace {

const std::string kControlFile = "Hzelko-lib\nPzelko\nvdfA1zelko-lib\nUdfA1zelko-lib\nNzelko.prn\n";
// The length is given because the text holds zero bytes, where a plain C string constructor would
// stop: 6 bytes before the name and 7 in REMOTE1 make 13.
const std::string kEnter("\x1B(R\x08\x00\x00REMOTE1", 13);
const std::string kExit("\x1B\x00\x00\x00", 4);

// An LPD server on 127.0.0.1 for one connection: acknowledges each of the
// four handshake steps with the byte given (or not at all), then reads the
// data file to the end of the connection. It records every byte in order.
class LpdServer {
public:
    // acks: one entry per step; -1 sends nothing and waits for the end.
    explicit LpdServer(std::vector<int> acks) : acks_(std::move(acks)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(0, ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a));
        EXPECT_EQ(0, ::listen(listener_, 4));
        socklen_t n = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        testing_only::SetPrinterPortsForTesting(0, port_, 0);
        // Started last, when the socket already listens: a client may connect before the thread
        // reaches accept and is queued meanwhile.
        thread_ = std::thread([this] { Serve(); });
    }
    ~LpdServer() {
        // Serve blocks in accept and then reads until the client closes, so this join needs a test
        // that has connected once. The listener is closed only afterwards, as the thread still
        // uses it.
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
        testing_only::SetPrinterPortsForTesting(0, 0, 0);
    }
    // Everything received, once the client has closed.
    const std::string& Received() {
        // The join also makes received_ readable without a lock, because the thread that fills it
        // has ended.
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    // Reads one command line, or the control file up to its zero byte.
    void ReadStep(int fd, char end) {
        char c;
        while (::recv(fd, &c, 1, 0) == 1) {
            received_.push_back(c);
            if (c == end) return;
        }
    }
    void Serve() {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        // The control file has newlines of its own, so its step ends at the zero byte after it;
        // the other three are single lines.
        const char ends[] = {'\n', '\n', '\0', '\n'};
        for (std::size_t step = 0; step < 4; ++step) {
            ReadStep(fd, ends[step]);
            // A missing entry counts like -1. Either way, and after a nonzero acknowledgement, the
            // reading goes on until the close, so bytes a client sends after a refusal would show
            // up in the record.
            if (step >= acks_.size() || acks_[step] < 0) break;
            const char ack = static_cast<char>(acks_[step]);
            ::send(fd, &ack, 1, MSG_NOSIGNAL);
            if (ack != 0) break;
        }
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) received_.append(buffer, n);
        ::close(fd);
    }

    std::vector<int> acks_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::string received_;
    std::thread thread_;
};

// The byte 3 stands in a literal of its own, since digits right after a hex escape would be read
// as part of it. The control file has 59 bytes, so its command carries the number 59. The size
// announced for the data file is the same for each block, which is why the server reads to the
// close instead of counting.
std::string Handshake() {
    return std::string("\x02P1\n") + "\x02" + std::to_string(kControlFile.size()) +
           " cfA1zelko-lib\n" + kControlFile + std::string(1, '\0') +
           "\x03"
           "1073741824000 dfA1zelko-lib\n";
}

TEST(PrintJobTest, ControlFileHasItsFiveLines) { EXPECT_EQ(kControlFile, LpdControlFile()); }

TEST(PrintJobTest, LpdJobCarriesTheFramedBlock) {
    LpdServer server({0, 0, 0, 0});
    const std::vector<std::uint8_t> block = {'J', 'X', 0x02, 0x00, 0x01, 0xFF};
    EXPECT_EQ(PIF_OK, SendByLpd("127.0.0.1", block.data(), block.size(), false));
    EXPECT_EQ(Handshake() + kEnter + std::string(block.begin(), block.end()) + kExit,
              server.Received());
}

TEST(PrintJobTest, EmptyBlockStillSendsTheFrame) {
    LpdServer server({0, 0, 0, 0});
    EXPECT_EQ(PIF_OK, SendByLpd("127.0.0.1", nullptr, 0, false));
    EXPECT_EQ(Handshake() + kEnter + kExit, server.Received());
}

TEST(PrintJobTest, LargeBlockArrivesWhole) {
    LpdServer server({0, 0, 0, 0});
    std::vector<std::uint8_t> block(3 * 1024 * 1024);
    // The values repeat only every 256 bytes, because 7 is odd, so a piece moved by some other
    // distance shows in the comparison.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(PIF_OK, SendByLpd("127.0.0.1", block.data(), block.size(), false));
    const std::string& got = server.Received();
    // 17 is 13 bytes of enter sequence plus 4 of exit sequence. A wrong size ends the test here,
    // before compare takes an offset into the text.
    ASSERT_EQ(Handshake().size() + block.size() + 17, got.size());
    EXPECT_EQ(0, got.compare(Handshake().size() + 13, block.size(),
                             std::string(block.begin(), block.end())));
}

TEST(PrintJobTest, RefusalEndsTheJob) {
    struct Case {
        const char* name;
        std::vector<int> acks;
        std::size_t stepsSent;
    };
    const Case cases[] = {
        {"receive-job refused", {1}, 1},
        {"control file refused", {0, 0, 2}, 3},
        {"data file never acknowledged", {0, 0, 0, -1}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With -1 the server waits for the close, so that case ends only when the client gives up
        // waiting by itself.
        LpdServer server(c.acks);
        EXPECT_EQ(PIF_ERR_COMMUNICATION, SendByLpd("127.0.0.1", nullptr, 0, false));
        // Nothing follows the refused step.
        std::string expected;
        const std::string all = Handshake();
        std::size_t at = 0;
        for (std::size_t step = 0; step < c.stepsSent; ++step) {
            const char end = step == 2 ? '\0' : '\n';
            // Cuts the handshake after the steps that were sent. Step 0 is 4 bytes and step 1 is
            // 18, so the control file starts at 22; the search for its zero byte begins at 22 + 59
            // = 81 and finds it there.
            const std::size_t stop = all.find(end, step == 2 ? at + kControlFile.size() : at);
            expected += all.substr(at, stop + 1 - at);
            at = stop + 1;
        }
        EXPECT_EQ(expected, server.Received());
    }
}

TEST(PrintJobTest, NoServerIsACommunicationFailure) {
    // A port nobody listens on: take one and close it again.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(probe);
    testing_only::SetPrinterPortsForTesting(0, ntohs(a.sin_port), 0);
    EXPECT_EQ(PIF_ERR_COMMUNICATION, SendByLpd("127.0.0.1", nullptr, 0, false));
    testing_only::SetPrinterPortsForTesting(0, 0, 0);
}

// A listener whose accept queue is full drops new connection attempts, so a
// connect would wait for ever without its time-out.
TEST(PrintJobTest, ConnectToAStalledServerEnds) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, ::listen(listener, 0));
    socklen_t n = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {  // until an attempt no longer completes
        // Nonblocking, so that the attempt that stalls cannot hold the test. POLLOUT arrives once
        // a connect has finished; none within 300 ms means the queue is full.
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        fillers.push_back(c);
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{c, POLLOUT, 0};
        if (::poll(&p, 1, 300) == 0) break;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    testing_only::SetPrinterPortsForTesting(0, ntohs(a.sin_port), 0);
    EXPECT_EQ(-1, ConnectLpd(fd, "127.0.0.1", false));
    testing_only::SetPrinterPortsForTesting(0, 0, 0);
    ::close(fd);
    for (int c : fillers) ::close(c);
    ::close(listener);
}

TEST(PrintJobTest, IppWithoutServerFails) {
    testing_only::SetPrinterPortsForTesting(0, 0, 1);  // nothing listens on port 1
    const std::uint8_t block[] = {1, 2, 3};
    EXPECT_EQ(PIF_ERR_COMMUNICATION, SendByIpp("127.0.0.1", block, sizeof block, "/ipp/print"));
    testing_only::SetPrinterPortsForTesting(0, 0, 0);
}

TEST(RemoteModeFrameTest, WrapsTheBlock) {
    const std::uint8_t block[] = {'A', 'B'};
    const std::vector<std::uint8_t> framed = RemoteModeFrame::Frame(block, 2);
    EXPECT_EQ(kEnter + "AB" + kExit, std::string(framed.begin(), framed.end()));
}

}  // namespace

namespace {

// The IPP path against the simulator's IPP responder, through libcups.
TEST(PrintJobIppTest, PrintJobCarriesTheFramedBlock) {
    simtest::PrinterSimProcess sim("127.0.0.1", {"--ipp-port", "0"});
    const std::uint8_t block[] = {'J', 'X', 0x01, 0x00, 0x7F};
    EXPECT_EQ(PIF_OK, SendByIpp("127.0.0.1", block, sizeof block, "/ipp/print"));
    const picojson::array jobs = sim.IppJobs();
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(2, jobs[0].get("operation").get<double>());  // Print-Job
    const picojson::value& attributes = jobs[0].get("attributes");
    // The URI names no port, although the connection goes to the simulator's own one.
    EXPECT_EQ("ipp://127.0.0.1/ipp/print", attributes.get("printer-uri").get<std::string>());
    EXPECT_EQ("user", attributes.get("requesting-user-name").get<std::string>());
    EXPECT_EQ("application/octet-stream", attributes.get("document-format").get<std::string>());
    EXPECT_EQ(snmptest::Hex(RemoteModeFrame::Frame(block, sizeof block)),
              jobs[0].get("document").get<std::string>());
}

TEST(PrintJobIppTest, RefusedJobIsAFailure) {
    simtest::PrinterSimProcess sim("127.0.0.1", {"--ipp-port", "0"});
    sim.Fault("ipp", "refuse");
    const std::uint8_t block[] = {'J', 'X'};
    EXPECT_EQ(PIF_ERR_COMMUNICATION, SendByIpp("127.0.0.1", block, sizeof block, "/ipp/print"));
    // The refused request is still recorded, and exactly one record shows that the job was not
    // sent again.
    EXPECT_EQ(1u, sim.IppJobs().size());
}

}  // namespace

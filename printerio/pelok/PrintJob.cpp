/*
 * Sends a remote-mode block to a LAN printer as a print job, over LPD on a plain socket or over
 * IPP through libcups. SendByLpd opens a socket, connects it with ConnectLpd, runs LpdHandshake
 * and then streams the framed block; the handshake must come first because it announces the data
 * file the block becomes. SendByIpp puts the same framed bytes behind a Print-Job request as its
 * document. Both release what they opened whether or not the job went through.
 */
#include "printerio/pelok/PrintJob.h"

#include <cups/cups.h>
#include <netdb.h>

#include <cstring>
#include <vector>

#include "printerio/pelok/LanEndpoints.h"
#include "printerio/pelok/LanWire.h"
#include "printerio/pelok/RemoteModeFrame.h"
#include "printerio/pelok/Socket.h"

namespace {

namespace Lpd = LanWire::Lpd;

// The name appears in the control file and in the handshake's data file step, and must be the same
// in both for the printer to pair them.
std::string DataFileName() { return std::string(Lpd::kDataFilePrefix) + Lpd::kHost; }
std::string ControlFileName() { return std::string(Lpd::kControlFilePrefix) + Lpd::kHost; }

// Sends all of bytes in one call, then takes a positive acknowledgement.
bool Exchange(int fd, const std::string& bytes) {
    using LanWire::Timeout::kLpdExchange;
    // A short send counts as failure: the printer would wait for the rest of the step and give no
    // acknowledgement.
    if (SendWithTimeout(fd, bytes.data(), bytes.size(), kLpdExchange) !=
        static_cast<int>(bytes.size())) {
        return false;
    }
    // Uninitialised until something arrives, so n is tested before the first byte is looked at.
    char answer[Lpd::kAcknowledgeSize];
    const int n = RecvWithTimeout(fd, answer, sizeof answer, kLpdExchange);
    return n >= 1 && answer[0] == Lpd::kAcknowledge;
}

bool SendAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    // The connected socket is non-blocking and may take only part of a large block. The time-out
    // applies to each send, not to the whole transfer.
    while (done < bytes.size()) {
        const int n = SendWithTimeout(fd, bytes.data() + done, bytes.size() - done,
                                      LanWire::Timeout::kLpdExchange);
        // Zero is a failure too; going on without progress could loop forever.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// "ipp://" + host + path; an IPv6 host goes in brackets, as URIs require.
std::string PrinterUri(const std::string& address, const std::string& resourcePath) {
    // A colon tells an IPv6 literal from an IPv4 address or a host name, where it would be
    // mistaken for the start of a port.
    const bool ipv6 = address.find(':') != std::string::npos;
    return std::string(LanWire::Ipp::kScheme) + (ipv6 ? "[" + address + "]" : address) +
           resourcePath;
}

}  // namespace

std::string LpdControlFile() {
    // v asks for the data file to be printed and U for its removal afterwards, so both lines carry
    // the same name.
    return std::string("H") + Lpd::kHost + "\nP" + Lpd::kUser + "\nv" + DataFileName() + "\nU" +
           DataFileName() + "\nN" + Lpd::kSourceFile + "\n";
}

PIF_ERR LpdHandshake(int fd) {
    // Built before the steps because the second one announces its size. That count leaves out the
    // closing zero byte, which the third step adds as a one-character string: appended as a C
    // string literal, it would add nothing.
    const std::string controlFile = LpdControlFile();
    const std::string steps[] = {
        std::string(1, Lpd::kReceiveJob) + Lpd::kQueue + "\n",
        std::string(1, Lpd::kReceiveControlFile) + std::to_string(controlFile.size()) + " " +
            ControlFileName() + "\n",
        controlFile + std::string(1, '\0'),
        std::string(1, Lpd::kReceiveDataFile) + Lpd::kDataFileLength + " " + DataFileName() + "\n",
    };
    for (const std::string& step : steps) {
        if (!Exchange(fd, step)) return PIF_ERR_COMMUNICATION;
    }
    return PIF_OK;
}

int ConnectLpd(int fd, const std::string& address, bool ipv6) {
    addrinfo hints{};
    // Must match the family fd was opened with, or the resolved address cannot be connected on it.
    hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(LpdPort());
    const int resolved = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) return resolved;
    if (found == nullptr) return -1;
    // ai_addr points into the list, so the list is freed after the connect.
    const int result =
        ConnectWithTimeout(fd, found->ai_addr, found->ai_addrlen, LanWire::Timeout::kLpdConnect);
    ::freeaddrinfo(found);
    return result;
}

PIF_ERR SendByLpd(const std::string& address, const std::uint8_t* block, std::size_t length,
                  bool ipv6) {
    const int fd = OpenSocket(ipv6, false);
    if (fd < 0) return PIF_ERR_COMMUNICATION;
    // Stands for a failed connect; once connected, the handshake and then the data transfer
    // overwrite it.
    PIF_ERR result = PIF_ERR_COMMUNICATION;
    if (ConnectLpd(fd, address, ipv6) == 0 && (result = LpdHandshake(fd)) == PIF_OK) {
        result =
            SendAll(fd, RemoteModeFrame::Frame(block, length)) ? PIF_OK : PIF_ERR_COMMUNICATION;
    }
    ShutdownSocket(fd);
    CloseSocket(fd);
    return result;
}

PIF_ERR SendByIpp(const std::string& address, const std::uint8_t* block, std::size_t length,
                  const std::string& resourcePath) {
    const std::vector<std::uint8_t> framed = RemoteModeFrame::Frame(block, length);
    // AF_UNSPEC lets the address decide the family, so this path needs no ipv6 flag.
    http_t* http =
        httpConnect2(address.c_str(), IppPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                     1, LanWire::Timeout::kIppConnect, nullptr);
    if (http == nullptr) return PIF_ERR_COMMUNICATION;

    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 PrinterUri(address, resourcePath).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 LanWire::Ipp::kUser);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 LanWire::Ipp::kDocumentFormat);

    // Stays in force unless the headers, the whole document and the printer's status all succeed.
    PIF_ERR result = PIF_ERR_COMMUNICATION;
    // Length 0 makes CUPS send the body chunked. HTTP_STATUS_CONTINUE means the document may
    // follow.
    if (cupsSendRequest(http, request, resourcePath.c_str(), 0) == HTTP_STATUS_CONTINUE &&
        httpWrite2(http, reinterpret_cast<const char*>(framed.data()), framed.size()) ==
            static_cast<ssize_t>(framed.size())) {
        httpFlushWrite(http);
        ipp_t* response = cupsGetResponse(http, resourcePath.c_str());
        if (response != nullptr) {
            // The success codes run up to this one, so a job taken with ignored attributes passes,
            // while client and server errors, from 0x0400 up, fail.
            if (ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) result = PIF_OK;
            ippDelete(response);
        }
    }
    // cupsSendRequest, unlike cupsDoRequest, leaves the request to its caller.
    ippDelete(request);
    httpClose(http);
    return result;
}

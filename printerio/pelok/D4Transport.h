#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "printerio/pelok/D4Packet.h"
#include "printerio/pelok/D4ReplyReader.h"
#include "printerio/pelok/PIF_ERR.h"
#include "printerio/pelok/PelokSendRecord.h"
#include "printerio/pelok/USBBackend.h"

// The IEEE 1284.4 machinery of one open USB handle: entry, sockets,
// channels, credit, and one exchange at a time over the interface's bulk
// endpoints. Created by the handle's Open, deleted by its Close.
//
// *handle must stay open while this transport exists. Used from one thread
// at a time (the USB handle serialises). Not copyable.
class D4Transport {
public:
    using Clock = std::chrono::steady_clock;

    // Where the transport talks: the claimed interface and its selected
    // alternate setting, whose endpoints these are.
    struct Endpoints {
        std::uint8_t out = 0;
        std::uint8_t in = 0;
        int interfaceNumber = 0;
        int alternateSetting = 0;
    };

    // One 1284.4 channel. Credits start anew at every OpenChannels.
    struct Channel {
        std::uint8_t socket = 0;
        std::int32_t receiveCredit = 0;  // packets the printer may still send us
        std::int32_t sendCredit = 0;     // packets we may still send
        std::int32_t packetSizeLimit = 0;
    };

    // Bulk transfer tries and their time-out.
    static constexpr int kTransferAttempts = 30;
    static constexpr unsigned kTransferTimeoutMs = 100;
    static constexpr std::size_t kAnswerSize = 512;
    // CreditRequest: series of attempts, each series ending with the
    // channels closed and reopened.
    static constexpr int kCreditSeries = 10;
    static constexpr int kCreditAttemptsPerSeries = 10;

    // printerInterface: the data channel is used too (a printer without
    // vendor interface, or a handle reopened on the printer-class
    // interface); the kernel driver is detached while claimed.
    D4Transport(USBDeviceHandle& handle, const Endpoints& endpoints, bool noVendorInterface,
                bool printerInterface);
    D4Transport(const D4Transport&) = delete;
    D4Transport& operator=(const D4Transport&) = delete;

    // Claims the interface and enters 1284.4: PIF_OK, PIF_ERR_DEVICE when
    // the printer refuses a socket, PIF_ERR_COMMUNICATION otherwise.
    PIF_ERR Init();
    PIF_ERR OpenChannels();
    void CloseChannels();
    // Leaves 1284.4 and releases the interface (giving it back to the
    // kernel driver that Init detached).
    void Exit();

    // The credit the printer grants on socket; 0 or negative when it grants
    // none after every series.
    int CreditRequest(std::uint8_t socket);
    // Grants the printer one credit on socket: 0, or -1 on failure.
    int Credit(std::uint8_t socket);

    // One exchange of record on its channel (mode 0: control, 1: data).
    // REQUIRES: record was validated by the handle (mode 0 or 1, lengths not
    // negative, data for length bytes); mode 1 needs a printer interface.
    // Results: PIF_OK; PIF_ERR_BUFFER with replySize the size needed;
    // PIF_ERR_TIMEOUT; PIF_ERR_COMMUNICATION. replySize is 0 after the
    // other failures.
    PIF_ERR Transact(PelokSendRecord& record);

    const Channel& control() const { return control_; }
    const Channel& data() const { return data_; }

private:
    bool UsesPrinterInterface() const { return printerInterface_; }
    // Sends packet (30 tries) and reads the answer into answer (512 bytes).
    int BulkWrite(const D4Bytes& packet, std::uint8_t* answer, int* answerLength);
    // Up to 30 tries until bytes come; with a deadline, no new try after it.
    int BulkRead(std::uint8_t endpoint, std::uint8_t* buffer, int size, int* length,
                 const Clock::time_point* deadline = nullptr);
    // Sends packet whole, resuming after a partial transfer.
    int SendPacket(const D4Bytes& packet);
    // BulkWrite that needs a successful answer of at least minimum bytes.
    PIF_ERR Transaction(const D4Bytes& packet, std::uint8_t* answer, int* answerLength,
                        int minimum = 1);
    PIF_ERR GetSocketID(const char* service, std::uint8_t& socket);
    PIF_ERR OpenChannel(Channel& channel, std::uint16_t toPrinter, std::uint16_t toHost);
    // One IN transfer of up to size bytes, discarded; the byte count.
    int Drain(int size);
    PIF_ERR Write(const PelokSendRecord& record, Channel& channel);
    PIF_ERR Read(const PelokSendRecord& record, Channel& channel, D4ReplyReader& reader);

    USBDeviceHandle& handle_;
    const Endpoints endpoints_;
    const bool noVendorInterface_;
    const bool printerInterface_;
    bool detachedKernelDriver_ = false;
    bool claimed_ = false;
    Channel control_;
    Channel data_;
};

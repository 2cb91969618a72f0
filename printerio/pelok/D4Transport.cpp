/*
 * Carries one exchange at a time over the USB bulk endpoints. Init claims the interface, starts
 * the packet protocol and learns the socket ids; OpenChannels needs those ids and fills in each
 * channel's packet size and send credit; Transact then writes a request and collects the answer
 * through a D4ReplyReader; CloseChannels and Exit undo the set-up. Credit ties these together: a
 * packet sent spends sendCredit, which CreditRequest refills, and a packet received spends
 * receiveCredit, which Credit refills. The steps share the channel records and the IN endpoint
 * without a lock here, so calls must not overlap.
 */
#include "printerio/pelok/D4Transport.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(1);
constexpr auto kCreditPause = std::chrono::microseconds(50);
constexpr int kDrainSize = 512;

std::int64_t ElapsedMs(D4Transport::Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(D4Transport::Clock::now() - start)
        .count();
}

// Picks what ends the wait: a command's first packet, or in the other modes the status answer,
// together with the reply if the record has room for one.
D4ReplyReader::Need NeedOf(const PelokSendRecord& record) {
    if (record.mode == PelokSendMode::kD4) return D4ReplyReader::Need::kCommandReply;
    const bool wantsReply = record.reply != nullptr && record.replySize > 0;
    return wantsReply ? D4ReplyReader::Need::kRemoteReply : D4ReplyReader::Need::kRemoteStatus;
}

}  // namespace

D4Transport::D4Transport(USBDeviceHandle& handle, const Endpoints& endpoints,
                         bool noVendorInterface, bool printerInterface)
    : handle_(handle),
      endpoints_(endpoints),
      noVendorInterface_(noVendorInterface),
      printerInterface_(printerInterface) {}

// Returns as soon as a try brings bytes, whatever its result code. The first try runs even past
// the deadline, which only cuts off repeats. If no try brings bytes the last error is returned,
// with an empty success turned into a time-out, so kSuccess means *length > 0.
int D4Transport::BulkRead(std::uint8_t endpoint, std::uint8_t* buffer, int size, int* length,
                          const Clock::time_point* deadline) {
    int result = USBResult::kErrorTimeout;
    *length = 0;
    for (int attempt = 0; attempt < kTransferAttempts; ++attempt) {
        if (attempt > 0 && deadline != nullptr && Clock::now() >= *deadline) break;
        int transferred = 0;
        result = handle_.BulkTransfer(endpoint, buffer, size, &transferred, kTransferTimeoutMs);
        // Bytes that came before a time-out are data all the same.
        if (transferred > 0) {
            *length = transferred;
            return USBResult::kSuccess;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    return result == USBResult::kSuccess ? USBResult::kErrorTimeout : result;
}

// Judges progress by the bytes moved and not by the result code. If 64 of 100 bytes went out
// before a time-out, the next try sends the 36 left from offset 64.
int D4Transport::SendPacket(const D4Bytes& packet) {
    D4Bytes pending = packet;
    std::size_t sent = 0;
    for (int attempt = 0; attempt < kTransferAttempts; ++attempt) {
        int transferred = 0;
        // A time-out may still have moved some bytes: the next try sends the rest.
        handle_.BulkTransfer(endpoints_.out, pending.data() + sent,
                             static_cast<int>(pending.size() - sent), &transferred,
                             kTransferTimeoutMs);
        if (transferred > 0) sent += static_cast<std::size_t>(transferred);
        if (sent >= pending.size()) return USBResult::kSuccess;
        std::this_thread::sleep_for(kRetryPause);
    }
    return PIF_ERR_COMMUNICATION;
}

// Reading the answer belongs to the write: left on the IN endpoint, it would be taken for the
// answer to the next packet. A failure may be a PIF_ERR or a USBResult code, so compare the result
// with kSuccess.
int D4Transport::BulkWrite(const D4Bytes& packet, std::uint8_t* answer, int* answerLength) {
    *answerLength = 0;
    if (SendPacket(packet) != USBResult::kSuccess) return PIF_ERR_COMMUNICATION;
    return BulkRead(endpoints_.in, answer, static_cast<int>(kAnswerSize), answerLength);
}

PIF_ERR D4Transport::Transaction(const D4Bytes& packet, std::uint8_t* answer, int* answerLength,
                                 int minimum) {
    const int result = BulkWrite(packet, answer, answerLength);
    if (result != USBResult::kSuccess || *answerLength < minimum) return PIF_ERR_COMMUNICATION;
    return PIF_OK;
}

int D4Transport::Drain(int size) {
    std::array<std::uint8_t, D4Wire::kMaxPacketSize> discard{};
    int transferred = 0;
    handle_.BulkTransfer(endpoints_.in, discard.data(), std::min<int>(size, discard.size()),
                         &transferred, kTransferTimeoutMs);
    return transferred;
}

PIF_ERR D4Transport::GetSocketID(const char* service, std::uint8_t& socket) {
    std::array<std::uint8_t, kAnswerSize> answer{};
    int length = 0;
    if (Transaction(D4Packet::GetSocketID(service), answer.data(), &length) != PIF_OK) {
        return PIF_ERR_COMMUNICATION;
    }
    // An answer too short to hold the socket id is no answer.
    if (length <= static_cast<int>(D4Wire::Answer::kGetSocketIDSocket)) {
        return PIF_ERR_COMMUNICATION;
    }
    // socket is written only after the result byte proves zero, so a refusal leaves the channel's
    // old id.
    if (answer[D4Wire::Answer::kGetSocketIDResult] != 0) return PIF_ERR_DEVICE;
    socket = answer[D4Wire::Answer::kGetSocketIDSocket];
    return PIF_OK;
}

PIF_ERR D4Transport::Init() {
    const int interface = endpoints_.interfaceNumber;
    if (UsesPrinterInterface() && handle_.KernelDriverActive(interface) == 1) {
        if (handle_.DetachKernelDriver(interface) != USBResult::kSuccess) {
            return PIF_ERR_COMMUNICATION;
        }
        // Each flag is set as soon as its step succeeds, so Exit can undo a set-up that stopped
        // half-way; Init itself releases nothing on failure.
        detachedKernelDriver_ = true;
    }
    if (handle_.ClaimInterface(interface) != USBResult::kSuccess) return PIF_ERR_COMMUNICATION;
    claimed_ = true;
    if (handle_.SetAltSetting(interface, endpoints_.alternateSetting) != USBResult::kSuccess) {
        return PIF_ERR_COMMUNICATION;
    }
    // Clears bytes left from earlier traffic, which would otherwise be read as the answer to
    // Entry.
    Drain(kDrainSize);

    std::array<std::uint8_t, kAnswerSize> answer{};
    int length = 0;
    if (Transaction(D4Packet::Entry(), answer.data(), &length) != PIF_OK ||
        Transaction(D4Packet::Init(), answer.data(), &length) != PIF_OK) {
        return PIF_ERR_COMMUNICATION;
    }
    PIF_ERR result = GetSocketID(D4Wire::Service::kControl, control_.socket);
    if (result == PIF_OK && UsesPrinterInterface()) {
        result = GetSocketID(D4Wire::Service::kData, data_.socket);
    }
    return result;
}

PIF_ERR D4Transport::OpenChannel(Channel& channel, std::uint16_t toPrinter, std::uint16_t toHost) {
    std::array<std::uint8_t, kAnswerSize> answer{};
    int length = 0;
    // The credit field ends at byte 16, so with this minimum neither ReadUint16 below can return
    // -1.
    const int needed = D4Wire::Answer::kOpenChannelCredit + 2;
    if (Transaction(D4Packet::OpenChannel(channel.socket, toPrinter, toHost), answer.data(),
                    &length, needed) != PIF_OK) {
        return PIF_ERR_COMMUNICATION;
    }
    const auto count = static_cast<std::size_t>(length);
    channel.packetSizeLimit =
        D4Packet::ReadUint16(answer.data(), count, D4Wire::Answer::kOpenChannelPacketSize);
    channel.sendCredit =
        D4Packet::ReadUint16(answer.data(), count, D4Wire::Answer::kOpenChannelCredit);
    // The count starts at 0, so the first Read on this channel begins with a Credit.
    channel.receiveCredit = 0;
    return PIF_OK;
}

PIF_ERR D4Transport::OpenChannels() {
    PIF_ERR result = OpenChannel(control_, D4Wire::ChannelSize::kControlToPrinter,
                                 D4Wire::ChannelSize::kControlToHost);
    if (result == PIF_OK && UsesPrinterInterface()) {
        result = OpenChannel(data_, D4Wire::ChannelSize::kDataToPrinter,
                             D4Wire::ChannelSize::kDataToHost);
    }
    return result;
}

void D4Transport::CloseChannels() {
    std::array<std::uint8_t, kAnswerSize> answer{};
    int length = 0;
    BulkWrite(D4Packet::CloseChannel(control_.socket), answer.data(), &length);
    if (UsesPrinterInterface()) {
        BulkWrite(D4Packet::CloseChannel(data_.socket), answer.data(), &length);
    }
}

void D4Transport::Exit() {
    std::array<std::uint8_t, kAnswerSize> answer{};
    int length = 0;
    // The packet must go before the release, since transfers need the claimed interface; the
    // kernel driver can return only after it.
    BulkWrite(D4Packet::Exit(), answer.data(), &length);
    if (claimed_) handle_.ReleaseInterface(endpoints_.interfaceNumber);
    claimed_ = false;
    if (detachedKernelDriver_) handle_.AttachKernelDriver(endpoints_.interfaceNumber);
    detachedKernelDriver_ = false;
}

// Returns the first positive credit granted. The value sits in bytes 10-11, so an answer under 12
// bytes reads as -1 and is retried like a zero. When all series are used up, the result is 0 if
// the last exchange itself succeeded, else its error code.
int D4Transport::CreditRequest(std::uint8_t socket) {
    std::array<std::uint8_t, kAnswerSize> answer{};
    int result = PIF_ERR_COMMUNICATION;
    for (int series = 0; series < kCreditSeries; ++series) {
        for (int attempt = 0; attempt < kCreditAttemptsPerSeries; ++attempt) {
            std::this_thread::sleep_for(kCreditPause);
            int length = 0;
            result = BulkWrite(D4Packet::CreditRequest(socket), answer.data(), &length);
            const int credit = D4Packet::ReadUint16(answer.data(), static_cast<std::size_t>(length),
                                                    D4Wire::Answer::kCreditRequestCredit);
            if (result == USBResult::kSuccess && credit > 0) return credit;
        }
        // Channels reopened as this transport opened them, the data channel
        // included when it is in use.
        CloseChannels();
        // Reopening also resets both counts and the packet size of each reopened channel, which
        // Write must allow for.
        OpenChannels();
    }
    return result == USBResult::kSuccess ? 0 : result;
}

int D4Transport::Credit(std::uint8_t socket) {
    std::array<std::uint8_t, kAnswerSize> answer{};
    int length = 0;
    const int result = BulkWrite(D4Packet::Credit(socket), answer.data(), &length);
    return result == USBResult::kSuccess && length > 0 ? 0 : -1;
}

PIF_ERR D4Transport::Write(const PelokSendRecord& record, Channel& channel) {
    const auto* data = record.data;
    const auto count = static_cast<std::size_t>(record.length);
    // The wrapper goes around the whole block once, before it is split, so the enter and exit
    // sequences are not repeated per packet. A kNoReply record omits the status request, since
    // Transact will not read an answer.
    const D4Bytes payload = record.mode == PelokSendMode::kRemote
                                ? D4Packet::RemoteModePayload(
                                      data, count, record.timeoutMs != PelokSendRecord::kNoReply)
                                : D4Bytes(data, data + count);

    // The whole payload goes out, in as many packets as the channel needs.
    std::size_t sent = 0;
    // Runs at least once, so an empty payload still sends a header-only packet.
    do {
        if (channel.sendCredit <= 0) {
            const int credit = CreditRequest(channel.socket);
            if (credit <= 0) return PIF_ERR_COMMUNICATION;
            channel.sendCredit = credit;
        }
        // Read after the credit step because CreditRequest may have reopened the channel with
        // another limit. A limit of 512 leaves 506 payload bytes: 1200 bytes go out as 506, 506
        // and 188, spending three credits.
        const std::size_t limit = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(channel.packetSizeLimit, 0)), D4Wire::kMaxPacketSize);
        // Without room for payload the loop would make no progress.
        if (limit <= D4Wire::kHeaderSize) return PIF_ERR_COMMUNICATION;
        const std::size_t chunk = std::min(payload.size() - sent, limit - D4Wire::kHeaderSize);
        if (SendPacket(D4Packet::Data(channel.socket, payload.data() + sent, chunk)) !=
            USBResult::kSuccess) {
            return PIF_ERR_COMMUNICATION;
        }
        --channel.sendCredit;
        sent += chunk;
    } while (sent < payload.size());
    return PIF_OK;
}

PIF_ERR D4Transport::Read(const PelokSendRecord& record, Channel& channel, D4ReplyReader& reader) {
    const auto start = Clock::now();
    // The tries of one bulk read end with the exchange's time-out too.
    const auto deadline = start + std::chrono::milliseconds(std::max(record.timeoutMs, 0));
    for (;;) {
        // One credit is outstanding at a time: a packet still arriving in pieces keeps its credit,
        // so no second one is granted for it.
        if (channel.receiveCredit <= 0) {
            if (Credit(channel.socket) != 0) return PIF_ERR_COMMUNICATION;
            channel.receiveCredit = 1;
        }
        int length = 0;
        const int result = BulkRead(endpoints_.in, reader.WriteArea(),
                                    static_cast<int>(reader.WriteSpace()), &length, &deadline);
        if (result != USBResult::kSuccess && result != USBResult::kErrorTimeout) {
            return PIF_ERR_COMMUNICATION;
        }
        if (length > 0) {
            // Each packet the printer completed used one of our credits.
            const int before = reader.completedPackets();
            const auto state = reader.Commit(static_cast<std::size_t>(length));
            // Two packets completed by one commit against one credit would give -1; the floor
            // holds the count at 0.
            channel.receiveCredit =
                std::max(0, channel.receiveCredit - (reader.completedPackets() - before));
            if (state == D4ReplyReader::State::kComplete) return PIF_OK;
            if (state == D4ReplyReader::State::kMalformed) return PIF_ERR_COMMUNICATION;
        }
        // Tested after the read, so a timeoutMs of 0 still gets one try. A bulk read that timed
        // out also arrives here, and the loop goes on until the exchange's own limit.
        if (ElapsedMs(start) > record.timeoutMs) return PIF_ERR_TIMEOUT;
    }
}

PIF_ERR D4Transport::Transact(PelokSendRecord& record) {
    Channel& channel = record.mode == PelokSendMode::kD4 ? control_ : data_;
    const bool hasReplyBuffer = record.reply != nullptr && record.replySize > 0;
    const auto fail = [&](PIF_ERR code) {
        if (hasReplyBuffer) record.replySize = 0;
        return code;
    };
    // Without a printer interface there is no data channel to send on.
    if (record.mode != PelokSendMode::kD4 && !UsesPrinterInterface()) {
        return fail(PIF_ERR_COMMUNICATION);
    }

    // A late packet spent a credit the counts still hold: grant anew rather
    // than wait for a packet the printer can no longer send. Spare credit
    // costs nothing.
    if (Drain(D4Wire::kMaxPacketSize) > 0) {
        control_.receiveCredit = 0;
        data_.receiveCredit = 0;
    }
    PIF_ERR result = Write(record, channel);
    if (result != PIF_OK) return fail(result);
    if (record.mode == PelokSendMode::kRemote && record.timeoutMs == PelokSendRecord::kNoReply) {
        return PIF_OK;
    }

    D4ReplyReader reader(NeedOf(record), noVendorInterface_);
    result = Read(record, channel, reader);
    if (result != PIF_OK) {
        // Whether the printer spent its credit is unknown now.
        channel.receiveCredit = 0;
        return fail(result);
    }
    if (!hasReplyBuffer) return PIF_OK;

    const std::size_t length = reader.packetLength() - D4Wire::kHeaderSize;
    // A buffer too small gets no bytes but the needed size, so the caller can tell this from fail,
    // which reports 0. A 41-byte packet needs 35.
    if (length > static_cast<std::size_t>(record.replySize)) {
        record.replySize = static_cast<std::int32_t>(length);
        return PIF_ERR_BUFFER;
    }
    std::memcpy(record.reply, reader.packet() + D4Wire::kHeaderSize, length);
    record.replySize = static_cast<std::int32_t>(length);
    return PIF_OK;
}

// fuzz-links: printerio_pelok
// What a USB printer answers to the IEEE 1284.4 control transactions: the
// socket ids, the channel opens with the printer's packet size and credit,
// the credit requests and grants, and the exchanges on both channels. The
// input is the printer's side of the bus: its first byte picks the
// interfaces, then each IN transfer takes one length byte and that many
// bytes (0: a transfer that times out empty). No answer may read outside
// itself or leave a channel with a size or credit the wire cannot carry.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "printerio/pelok/D4Transport.h"

namespace {

// The input ran out: the printer is gone, nothing more to learn.
struct InputOver {};

class FuzzedPrinter : public USBDeviceHandle {
public:
    static constexpr int kEmptyTransfers = 4;  // each costs the transport a retry pause

    FuzzedPrinter(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    int GetStringDescriptorAscii(std::uint8_t, std::string& out) override {
        out.clear();
        return USBResult::kSuccess;
    }
    int KernelDriverActive(int) override { return 0; }
    int DetachKernelDriver(int) override { return USBResult::kSuccess; }
    int AttachKernelDriver(int) override { return USBResult::kSuccess; }
    int ClaimInterface(int) override { return USBResult::kSuccess; }
    int ReleaseInterface(int) override { return USBResult::kSuccess; }
    int SetAltSetting(int, int) override { return USBResult::kSuccess; }

    int BulkTransfer(std::uint8_t endpoint, std::uint8_t* data, int length, int* transferred,
                     unsigned) override {
        *transferred = 0;
        if ((endpoint & 0x80) == 0) {
            *transferred = length;
            return USBResult::kSuccess;
        }
        if (at_ >= size_) throw InputOver();
        const std::size_t count = data_[at_++];
        if (count == 0) {
            if (++empties_ > kEmptyTransfers) throw InputOver();
            return USBResult::kErrorTimeout;
        }
        // A transfer the printer had no more bytes for is cut short.
        const std::size_t n = std::min({count, size_ - at_, static_cast<std::size_t>(length)});
        std::memcpy(data, data_ + at_, n);
        at_ += count <= size_ - at_ ? count : size_ - at_;
        *transferred = static_cast<int>(n);
        return USBResult::kSuccess;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    int empties_ = 0;
};

void CheckChannel(const D4Transport::Channel& channel) {
    if (channel.packetSizeLimit < 0 || channel.packetSizeLimit > 0xFFFF ||
        channel.sendCredit < 0 || channel.sendCredit > 0xFFFF || channel.receiveCredit < 0) {
        std::abort();
    }
}

void Exchange(D4Transport& transport, std::int32_t mode) {
    static const std::uint8_t kCommand[] = {'s', 't', 0x01, 0x00, 0x01};
    std::vector<std::uint8_t> reply(64);
    PelokSendRecord record;
    record.mode = mode;
    record.data = kCommand;
    record.length = sizeof kCommand;
    record.reply = reply.data();
    record.replySize = static_cast<std::int32_t>(reply.size());
    record.timeoutMs = 200;
    const PIF_ERR result = transport.Transact(record);
    if (result == PIF_OK && (record.replySize < 0 || record.replySize > 64)) std::abort();
    if (result == PIF_ERR_BUFFER && record.replySize <= 64) std::abort();
    CheckChannel(transport.control());
    CheckChannel(transport.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool printerInterface = (data[0] & 1) != 0;
    const bool noVendorInterface = (data[0] & 2) != 0;
    // A copy of exactly the printer's bytes, so that ASan sees any overrun.
    const std::vector<std::uint8_t> bus(data + 1, data + size);
    FuzzedPrinter printer(bus.data(), bus.size());
    D4Transport::Endpoints endpoints;
    endpoints.out = 0x01;
    endpoints.in = 0x82;
    D4Transport transport(printer, endpoints, noVendorInterface, printerInterface);
    try {
        transport.Init();
        if (transport.OpenChannels() == PIF_OK) {
            CheckChannel(transport.control());
            CheckChannel(transport.data());
        }
        transport.Credit(transport.control().socket);
        transport.CreditRequest(transport.control().socket);
        Exchange(transport, PelokSendMode::kD4);
        Exchange(transport, PelokSendMode::kRemote);
        transport.CloseChannels();
    } catch (const InputOver&) {
    }
    return 0;
}

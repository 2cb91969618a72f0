/*
 * Lets host code run its whole USB path without hardware. A FakeBus creates contexts that list
 * devices, a device opens a FakeHandle, and the handle forwards each call to the shared
 * FakePrinter. Bytes the host sends gather until a packet is complete; the packet is then recorded
 * and handled at once, and answers wait in a queue until the host reads. Replies to commands also
 * wait for credit from the host. Tests set the public fields before use and read the records
 * afterwards; one mutex protects them, locked by the public methods and already held when the
 * private ones run.
 */
#pragma once

// An in-process USB printer behind the USB seam: descriptors, interfaces,
// a kernel driver, and an IEEE 1284.4 peer that answers socket-0
// transactions, keeps channels and credit both ways, and answers commands
// and remote-mode blocks from a table. It records what the host did.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "printerio/pelok/D4Packet.h"
#include "printerio/pelok/PIF_PRINTER.h"
#include "printerio/pelok/RemoteModeFrame.h"
#include "printerio/pelok/USBBackend.h"

namespace usbfake {

constexpr std::uint8_t kVendorInterface = 0;
constexpr std::uint8_t kPrinterInterface = 1;
// In a USB endpoint address the top bit marks the IN direction, from device to host.
constexpr std::uint8_t kVendorOut = 0x01, kVendorIn = 0x81;
constexpr std::uint8_t kPrinterOut = 0x02, kPrinterIn = 0x82;
constexpr std::uint8_t kBulk = 0x02, kInterrupt = 0x03;
// The host does not choose these numbers; it learns them from the answer to GetSocketID.
constexpr std::uint8_t kControlSocket = 0x02;
constexpr std::uint8_t kDataSocket = 0x40;

// Takes a std::string, so a text with zero bytes inside must be passed as one, for example with
// the s suffix.
inline D4Bytes BytesOf(const std::string& text) { return D4Bytes(text.begin(), text.end()); }

inline USBAltSettingInfo Setting(int number, int alt, std::uint8_t cls, std::uint8_t sub,
                                 std::vector<USBEndpointInfo> endpoints) {
    USBAltSettingInfo s;
    s.interfaceNumber = number;
    s.alternateSetting = alt;
    s.interfaceClass = cls;
    s.interfaceSubClass = sub;
    s.endpoints = std::move(endpoints);
    return s;
}

// Class 0xFF is the vendor-specific class of USB.
inline USBAltSettingInfo VendorSetting() {
    return Setting(kVendorInterface, 0, 0xFF, 0xAA, {{kVendorOut, kBulk}, {kVendorIn, kBulk}});
}
// Class 0x07 is the printer class of USB.
inline USBAltSettingInfo PrinterSetting() {
    return Setting(kPrinterInterface, 0, 0x07, 0x01, {{kPrinterOut, kBulk}, {kPrinterIn, kBulk}});
}

// The printer. All members are guarded by mutex (tests read them after the
// host is done, or lock it).
class FakePrinter {
public:
    // ---- identity and configuration (set before use) ----
    std::uint16_t vendorId = 0x1F7A;
    std::uint16_t productId = 0x0123;
    std::string manufacturer = "ZELKO";
    std::string product = "VT-K4700 Series";
    std::string serial = "SER0001";
    // Both interfaces are offered by default. Tests replace altSettings to take one away or to add
    // alternate settings.
    USBConfigInfo config{{VendorSetting(), PrinterSetting()}};
    bool openFails = false;
    int stringTimeouts = 0;  // string reads that time out before they succeed

    // ---- 1284.4 behaviour ----
    bool refuseSocket = false;            // GetSocketID answers a non-zero result
    bool silent = false;                  // no answer to anything
    std::uint16_t controlLimit = 0x0200;  // packet-size limit given at OpenChannel
    std::uint16_t dataLimit = 0x1000;
    std::uint16_t initialCredit = 1;  // send credit given at OpenChannel
    std::uint16_t creditGrant = 8;    // answer to CreditRequest (0: none)
    std::size_t fragment = 0;         // split each data packet into transfers of this size
    bool statusFirst = false;         // remote mode: the status answer before the reply
    int failOutTransfers = 0;         // OUT transfers that fail before one succeeds
    bool realTimeouts = false;        // an IN transfer with nothing to read takes its time-out
    // The next reply packet reaches the IN endpoint only this long after it was due.
    std::chrono::milliseconds delayNextReply{0};
    D4Bytes unsolicitedBlock;  // raw bytes sent before the next reply
    // Sent on the data channel when a remote-mode block ends with a status request.
    D4Bytes statusAnswer = BytesOf("@BDC PS\r\nST:OK;");
    // Sent on the control channel in answer to the status command, whatever the replies table
    // holds.
    D4Bytes controlStatus = BytesOf(
        "@BDC ST2\r\n\x04"
        "\x01\x02\x03\x04");
    // Command (control channel) or remote-mode block (data channel) to reply
    // payload; a command not in the table is not answered.
    std::map<D4Bytes, D4Bytes> replies;

    // ---- what the host did ----
    std::vector<D4Bytes> hostPackets;  // every complete packet, in order
    std::vector<std::string> events;   // "open", "claim 1", "alt 1 0", "detach 1" ...
    // Interfaces a kernel driver is attached to. Claim reports busy for them until Detach removes
    // the number.
    std::set<int> kernelDriver{kPrinterInterface};
    // Data on a channel that is not open and packets with an impossible length are counted here as
    // well.
    int violations = 0;             // packets the host sent without credit
    int emptyReads = 0;             // IN transfers that found nothing to read
    // Stored without the enter and exit sequences and without a trailing status request.
    std::vector<D4Bytes> blocks;    // remote-mode blocks received
    // A command is recorded when it is answered, so one missing from the table does not appear
    // here.
    std::vector<D4Bytes> commands;  // control-channel commands received

    // Not recursive: a test that holds it must read the fields directly and not call the counting
    // methods.
    std::mutex mutex;

    // Number of host packets with this transaction command (socket 0).
    int CountCommand(std::uint8_t command) {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(
            std::count_if(hostPackets.begin(), hostPackets.end(), [&](const D4Bytes& p) {
                // Byte 5 is 0 in these packets. That keeps out the entry packet, which also uses
                // socket 0 but has '@' at that place.
                return p.size() > 6 && p[0] == 0 && p[1] == 0 && p[6] == command && p[4] == 1 &&
                       p[5] == 0;
            }));
    }
    int CountEvent(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    // Returns copies of whole packets, with their 6-byte headers, in the order they were sent.
    std::vector<D4Bytes> DataPacketsOn(std::uint8_t socket) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<D4Bytes> out;
        for (const auto& p : hostPackets) {
            if (p.size() >= 6 && p[0] == socket && p[1] == socket) out.push_back(p);
        }
        return out;
    }

    // ---- seam side ----
    int BulkTransfer(std::uint8_t endpoint, std::uint8_t* data, int length, int* transferred,
                     unsigned timeoutMs) {
        // A unique_lock, because the lock is given up during the sleep below so that other threads
        // can use the printer meanwhile.
        std::unique_lock<std::mutex> lock(mutex);
        *transferred = 0;
        if ((endpoint & 0x80) != 0 && in_.empty() && realTimeouts) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            lock.lock();
        }
        // Also true when no interface is claimed, so transfers before a claim or after a release
        // fail.
        if (!EndpointSelected(endpoint)) return USBResult::kErrorIO;
        if ((endpoint & 0x80) != 0) return ReadIn(data, length, transferred);
        // A failed transfer takes none of the bytes, so the host can send the same data again
        // without doubling it.
        if (failOutTransfers > 0) {
            --failOutTransfers;
            return USBResult::kErrorTimeout;
        }
        out_.insert(out_.end(), data, data + length);
        *transferred = length;
        // Packets are handled inside this call, so an answer that is not held back is ready before
        // the host's next read.
        ParseOut();
        return USBResult::kSuccess;
    }
    int Claim(int number) {
        std::lock_guard<std::mutex> lock(mutex);
        // Noted before the checks, so the events show failed claims too.
        events.push_back("claim " + std::to_string(number));
        if (kernelDriver.count(number) != 0) return USBResult::kErrorBusy;
        claimed_ = number;
        // A newly claimed interface starts at alternate setting 0 until SelectAlt changes it.
        alt_ = 0;
        return USBResult::kSuccess;
    }
    int Release(int number) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("release " + std::to_string(number));
        if (claimed_ != number) return USBResult::kErrorNotFound;
        claimed_ = -1;
        // Channels, credit and unread bytes do not survive a release, so the host has to start the
        // protocol again after the next claim. The records of what the host did are kept.
        ResetProtocol();
        return USBResult::kSuccess;
    }
    int SelectAlt(int number, int alt) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("alt " + std::to_string(number) + " " + std::to_string(alt));
        // A setting can be chosen only on the claimed interface, and it must be one that config
        // describes.
        if (claimed_ != number) return USBResult::kErrorNotFound;
        for (const auto& s : config.altSettings) {
            if (s.interfaceNumber == number && s.alternateSetting == alt) {
                alt_ = alt;
                return USBResult::kSuccess;
            }
        }
        return USBResult::kErrorNotFound;
    }
    int KernelDriverActive(int number) {
        std::lock_guard<std::mutex> lock(mutex);
        return kernelDriver.count(number) != 0 ? 1 : 0;
    }
    int Detach(int number) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("detach " + std::to_string(number));
        return kernelDriver.erase(number) != 0 ? USBResult::kSuccess : USBResult::kErrorNotFound;
    }
    int Attach(int number) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("attach " + std::to_string(number));
        kernelDriver.insert(number);
        return USBResult::kSuccess;
    }
    int String(std::uint8_t index, std::string& out) {
        std::lock_guard<std::mutex> lock(mutex);
        if (stringTimeouts > 0) {
            --stringTimeouts;
            return USBResult::kErrorTimeout;
        }
        // The numbers match the string indexes that FakeDevice puts in its device descriptor.
        switch (index) {
            case 1:
                out = manufacturer;
                return USBResult::kSuccess;
            case 2:
                out = product;
                return USBResult::kSuccess;
            case 3:
                out = serial;
                return USBResult::kSuccess;
            default:
                return USBResult::kErrorInvalidParam;
        }
    }
    void Event(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }

private:
    // One channel as the printer sees it. Each data packet costs its sender one credit, and
    // OpenChannel replaces the whole state, so nothing carries over from an earlier use.
    struct ChannelState {
        bool open = false;
        int hostCredit = 0;           // packets the host may still send
        int printerCredit = 0;        // packets we may still send
        D4Bytes input;                // payload bytes received
        std::deque<D4Bytes> pending;  // packets waiting for credit
    };

    bool EndpointSelected(std::uint8_t endpoint) const {
        for (const auto& s : config.altSettings) {
            if (s.interfaceNumber != claimed_ || s.alternateSetting != alt_) continue;
            for (const auto& e : s.endpoints) {
                // The low two bits of the attributes give the transfer type, so interrupt
                // endpoints are passed over.
                if (e.address == endpoint && (e.attributes & 3) == kBulk) return true;
            }
        }
        return false;
    }

    int ReadIn(std::uint8_t* data, int length, int* transferred) {
        // Delayed packets move to the read queue here once they are due. Nothing else moves them,
        // so they appear with the first read after that time.
        while (!held_.empty() && held_.front().first <= std::chrono::steady_clock::now()) {
            Emit(held_.front().second, true);
            held_.pop_front();
        }
        if (in_.empty() || length <= 0) {
            ++emptyReads;
            return USBResult::kErrorTimeout;
        }
        // A read takes bytes from one queued transfer only. If the host asks for less than is
        // there, the rest stays at the front for the next read.
        D4Bytes& chunk = in_.front();
        const std::size_t n = std::min<std::size_t>(chunk.size(), static_cast<std::size_t>(length));
        std::memcpy(data, chunk.data(), n);
        chunk.erase(chunk.begin(), chunk.begin() + static_cast<long>(n));
        if (chunk.empty()) in_.pop_front();
        *transferred = static_cast<int>(n);
        return USBResult::kSuccess;
    }

    // Transaction answers are small and come in one transfer; data packets
    // may be split.
    void Emit(const D4Bytes& bytes, bool mayFragment = false) {
        // Dropping the bytes here, at the last step, means a silent printer still parses and
        // records what the host sends.
        if (silent) return;
        if (!mayFragment || fragment == 0 || bytes.size() <= fragment) {
            in_.push_back(bytes);
            return;
        }
        // Cuts the packet into pieces of fragment bytes, and the last piece takes what is left: 12
        // bytes with fragment 5 become 5, 5 and 2.
        for (std::size_t i = 0; i < bytes.size(); i += fragment) {
            in_.emplace_back(
                bytes.begin() + static_cast<long>(i),
                bytes.begin() + static_cast<long>(std::min(bytes.size(), i + fragment)));
        }
    }

    void ResetProtocol() {
        channels_.clear();
        out_.clear();
        in_.clear();
    }

    // Takes complete packets off the front of out_ until too few bytes are left. The host may
    // split a packet over several transfers or put several in one, because the rest stays for the
    // next call.
    void ParseOut() {
        for (;;) {
            // The entry packet is told apart by the '@' in byte 5, where a transaction has 0. It
            // has no command byte to act on, so it gets a fixed 8-byte answer here and does not
            // reach Transaction.
            if (out_.size() >= 5 && out_[0] == 0 && out_[1] == 0 && out_[4] == 1 &&
                out_.size() >= 6 && out_[5] == '@') {
                const std::size_t n = (out_[2] << 8) | out_[3];
                if (out_.size() < n) return;
                Take(n);
                Emit({0x00, 0x00, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00});
                continue;
            }
            if (out_.size() < 6) return;
            const std::size_t n = (out_[2] << 8) | out_[3];
            // The length includes the 6-byte header. A smaller value gives no way to find the next
            // packet, and taking 0 bytes would repeat this loop forever, so all waiting bytes are
            // dropped.
            if (n < 6) {
                ++violations;
                out_.clear();
                return;
            }
            if (out_.size() < n) return;
            const D4Bytes packet = Take(n);
            if (packet[0] == 0 && packet[1] == 0) {
                Transaction(packet);
            } else {
                Data(packet);
            }
        }
    }

    D4Bytes Take(std::size_t n) {
        D4Bytes packet(out_.begin(), out_.begin() + static_cast<long>(n));
        out_.erase(out_.begin(), out_.begin() + static_cast<long>(n));
        // All complete packets pass through here, the entry packet included, so this is where the
        // record of host packets grows.
        hostPackets.push_back(packet);
        return packet;
    }

    // Sends a transaction answer from socket 0 to socket 0. The body starts with the command code
    // with its top bit set, followed by the result, where 0 means success. A body of 4 bytes gives
    // a packet of 10.
    void Answer(std::initializer_list<std::uint8_t> body) {
        D4Bytes packet = {0, 0, 0, 0, 0x01, 0x00};
        packet.insert(packet.end(), body);
        // Only the low length byte is filled in, so an answer must stay below 256 bytes.
        packet[3] = static_cast<std::uint8_t>(packet.size());
        Emit(packet);
    }

    // Reads two bytes, high byte first: 01 02 gives 258. The caller makes sure that both bytes
    // exist.
    static std::uint16_t U16(const D4Bytes& p, std::size_t at) {
        return static_cast<std::uint16_t>((p[at] << 8) | p[at + 1]);
    }

    void Transaction(const D4Bytes& p) {
        if (p.size() < 7) return;
        const std::uint8_t command = p[6];
        // For the channel commands this is the socket. Commands without that byte get 0, and Init,
        // GetSocketID and Exit do not use it.
        const std::uint8_t s = p.size() > 7 ? p[7] : 0;
        switch (command) {
            case D4Wire::Command::kInit:
                Answer({0x80, 0x00, D4Wire::kRevision});
                break;
            case D4Wire::Command::kGetSocketID: {
                const std::string name(p.begin() + 7, p.end());
                // Any name other than the data service gets the control socket.
                const std::uint8_t socket =
                    name == D4Wire::Service::kData ? kDataSocket : kControlSocket;
                Answer({0x89, static_cast<std::uint8_t>(refuseSocket ? 1 : 0), socket});
                break;
            }
            case D4Wire::Command::kOpenChannel: {
                ChannelState& c = channels_[s];
                // Starting from a fresh state drops old credit, half-received input and waiting
                // packets when a channel is opened again.
                c = ChannelState{};
                c.open = true;
                c.hostCredit = initialCredit;
                const std::uint16_t limit = s == kDataSocket ? dataLimit : controlLimit;
                // Bytes 9 and 10 of the request, one of the host's packet size limits, are echoed.
                // The printer's own limit and the first credit follow, high byte first, so a limit
                // of 0x0200 goes out as 02 00.
                Answer({0x81, 0x00, s, s, p[9], p[10], static_cast<std::uint8_t>(limit >> 8),
                        static_cast<std::uint8_t>(limit & 0xFF),
                        static_cast<std::uint8_t>(initialCredit >> 8),
                        static_cast<std::uint8_t>(initialCredit & 0xFF), 0, 0});
                break;
            }
            case D4Wire::Command::kCloseChannel:
                channels_[s].open = false;
                Answer({0x82, 0x00, s, s});
                break;
            case D4Wire::Command::kCreditRequest:
                // A grant of 0 is still answered with success, so the host has to look at the
                // amount and not just at the result.
                channels_[s].hostCredit += creditGrant;
                Answer({0x84, 0x00, s, s, static_cast<std::uint8_t>(creditGrant >> 8),
                        static_cast<std::uint8_t>(creditGrant & 0xFF)});
                break;
            case D4Wire::Command::kCredit: {
                ChannelState& c = channels_[s];
                // The number of credits follows the two socket bytes at 7 and 8.
                c.printerCredit += U16(p, 9);
                // The answer is queued before Flush releases waiting packets, so the host reads
                // the confirmation first and the data after it.
                Answer({0x83, 0x00, s, s});
                Flush(s);
                break;
            }
            case D4Wire::Command::kExit:
                Answer({0x88, 0x00});
                break;
            default:
                break;
        }
    }

    void Data(const D4Bytes& p) {
        const std::uint8_t s = p[0];
        ChannelState& c = channels_[s];
        // The payload of a refused packet is thrown away, so a command sent without credit is
        // never answered.
        if (!c.open || c.hostCredit <= 0) {
            ++violations;
            return;
        }
        --c.hostCredit;
        // Only the payload is kept, without the 6-byte header. A command or block may be spread
        // over several packets.
        c.input.insert(c.input.end(), p.begin() + 6, p.end());
        if (s == kDataSocket) {
            RemoteBlock(s, c);
        } else {
            Command(s, c);
        }
    }

    // Runs after each data packet and compares everything received so far with the known commands.
    // A command of 150 bytes in packets of 58 matches nothing at 58 and 116 bytes and is answered
    // at 150.
    void Command(std::uint8_t s, ChannelState& c) {
        const D4Bytes status(std::begin(D4Wire::kControlStatusRequest),
                             std::end(D4Wire::kControlStatusRequest));
        if (c.input == status) {
            commands.push_back(c.input);
            c.input.clear();
            Queue(s, controlStatus);
            return;
        }
        auto it = replies.find(c.input);
        // Input that matches nothing is kept, since more packets may complete it. An unknown
        // command therefore stays in front of the next one until the channel is opened again.
        if (it == replies.end()) return;
        commands.push_back(c.input);
        c.input.clear();
        Queue(s, it->second);
    }

    void RemoteBlock(std::uint8_t s, ChannelState& c) {
        D4Bytes enter;
        RemoteModeFrame::AppendEnter(enter);
        D4Bytes exit;
        RemoteModeFrame::AppendExit(exit);
        const D4Bytes st(std::begin(D4Wire::kRemoteStatusRequest),
                         std::end(D4Wire::kRemoteStatusRequest));
        // The block is complete when the input begins with the enter sequence and ends with the
        // exit sequence. The size is checked first so that the comparisons stay inside the input
        // and the two sequences cannot overlap.
        if (c.input.size() < enter.size() + exit.size() ||
            !std::equal(exit.begin(), exit.end(), c.input.end() - static_cast<long>(exit.size())) ||
            !std::equal(enter.begin(), enter.end(), c.input.begin())) {
            return;
        }
        D4Bytes block(c.input.begin() + static_cast<long>(enter.size()),
                      c.input.end() - static_cast<long>(exit.size()));
        c.input.clear();
        // The status request counts only at the very end of the block. It is cut off before the
        // lookup, so keys in the replies table hold just the caller's bytes.
        bool wantsStatus =
            block.size() >= st.size() &&
            std::equal(st.begin(), st.end(), block.end() - static_cast<long>(st.size()));
        if (wantsStatus) block.resize(block.size() - st.size());
        blocks.push_back(block);
        auto it = replies.find(block);
        const bool hasReply = it != replies.end();
        // Both answers are separate packets and need a credit each. A block missing from the table
        // gets the status answer alone, or nothing if no status was requested.
        if (wantsStatus && statusFirst) Queue(s, statusAnswer);
        if (hasReply) Queue(s, it->second);
        if (wantsStatus && !statusFirst) Queue(s, statusAnswer);
    }

    void Queue(std::uint8_t s, const D4Bytes& payload) {
        // The payload always goes into one packet, so one reply costs one credit whatever its
        // length.
        D4Bytes packet = D4Packet::Data(s, payload.data(), payload.size());
        channels_[s].pending.push_back(packet);
        Flush(s);
    }

    // Sends waiting packets while the host's credit lasts. It is called when a packet is queued
    // and when credit arrives, so it does not matter which comes first.
    void Flush(std::uint8_t s) {
        ChannelState& c = channels_[s];
        while (!c.pending.empty() && c.printerCredit > 0) {
            --c.printerCredit;
            // The raw block goes out once, ahead of the packet, and costs no credit of its own.
            if (!unsolicitedBlock.empty()) {
                Emit(unsolicitedBlock);
                unsolicitedBlock.clear();
            }
            // The credit is already spent here although the packet arrives later. The delay is
            // cleared after use, so it holds back a single packet.
            if (delayNextReply.count() > 0) {
                held_.emplace_back(std::chrono::steady_clock::now() + delayNextReply,
                                   c.pending.front());
                delayNextReply = std::chrono::milliseconds(0);
            } else {
                Emit(c.pending.front(), true);
            }
            c.pending.pop_front();
        }
    }

    // Packets with the time they become readable, waiting for ReadIn to move them.
    std::deque<std::pair<std::chrono::steady_clock::time_point, D4Bytes>> held_;
    // The interface number claimed by the host, or -1 for none. Only one is tracked at a time.
    int claimed_ = -1;
    int alt_ = 0;
    D4Bytes out_;
    // Each element is one IN transfer; bytes of different elements are not joined in a read.
    std::deque<D4Bytes> in_;
    std::map<std::uint8_t, ChannelState> channels_;
};

// An open device. Its lifetime is what the events show: construction logs "open" and destruction
// logs "close", so a handle that is never destroyed leaves the two counts unequal.
class FakeHandle : public USBDeviceHandle {
public:
    explicit FakeHandle(std::shared_ptr<FakePrinter> printer) : printer_(std::move(printer)) {
        printer_->Event("open");
    }
    ~FakeHandle() override { printer_->Event("close"); }
    int GetStringDescriptorAscii(std::uint8_t index, std::string& out) override {
        return printer_->String(index, out);
    }
    int KernelDriverActive(int n) override { return printer_->KernelDriverActive(n); }
    int DetachKernelDriver(int n) override { return printer_->Detach(n); }
    int AttachKernelDriver(int n) override { return printer_->Attach(n); }
    int ClaimInterface(int n) override { return printer_->Claim(n); }
    int ReleaseInterface(int n) override { return printer_->Release(n); }
    int SetAltSetting(int n, int alt) override { return printer_->SelectAlt(n, alt); }
    int BulkTransfer(std::uint8_t endpoint, std::uint8_t* data, int length, int* transferred,
                     unsigned timeoutMs) override {
        return printer_->BulkTransfer(endpoint, data, length, transferred, timeoutMs);
    }

private:
    std::shared_ptr<FakePrinter> printer_;
};

// A listed printer that has not been opened. It shares the printer with its handles, so an open
// handle stays usable after the device list is freed.
class FakeDevice : public USBDevice {
public:
    explicit FakeDevice(std::shared_ptr<FakePrinter> printer) : printer_(std::move(printer)) {}
    int GetDeviceDescriptor(USBDeviceDescriptor& out) override {
        std::lock_guard<std::mutex> lock(printer_->mutex);
        out.idVendor = printer_->vendorId;
        out.idProduct = printer_->productId;
        // String indexes, resolved later by FakePrinter::String.
        out.iManufacturer = 1;
        out.iProduct = 2;
        out.iSerialNumber = 3;
        return USBResult::kSuccess;
    }
    int GetConfigDescriptor(std::uint8_t index, USBConfigInfo& out) override {
        std::lock_guard<std::mutex> lock(printer_->mutex);
        // The printer has a single configuration, at index 0.
        if (index != 0) return USBResult::kErrorNotFound;
        out = printer_->config;
        return USBResult::kSuccess;
    }
    int Open(std::unique_ptr<USBDeviceHandle>& out) override {
        // Fails before a handle exists, so no "open" event is recorded.
        if (printer_->openFails) return USBResult::kErrorAccess;
        out = std::make_unique<FakeHandle>(printer_);
        return USBResult::kSuccess;
    }

private:
    std::shared_ptr<FakePrinter> printer_;
};

// The bus: the printers plugged in, and how many contexts and device
// objects are alive (so a test sees lists being freed).
class FakeBus : public USBBackend, public std::enable_shared_from_this<FakeBus> {
public:
    std::vector<std::shared_ptr<FakePrinter>> printers;
    bool initFails = false;
    int contextsCreated = 0;

    int CreateContext(std::unique_ptr<USBContext>& out) override {
        if (initFails) return USBResult::kErrorOther;
        ++contextsCreated;
        // shared_from_this requires the bus to be owned by a shared_ptr, so tests create it with
        // make_shared. The context then keeps the bus alive.
        out = std::make_unique<Context>(shared_from_this());
        return USBResult::kSuccess;
    }
    // Device objects alive now (listed and not yet freed).
    long LiveDevices() const { return *live_; }

private:
    // Counts itself in and out of the shared counter. Holding the counter by shared_ptr lets a
    // device that outlives the bus still count down.
    struct CountedDevice : FakeDevice {
        CountedDevice(std::shared_ptr<FakePrinter> p, std::shared_ptr<long> live)
            : FakeDevice(std::move(p)), live_(std::move(live)) {
            ++*live_;
        }
        ~CountedDevice() override { --*live_; }
        std::shared_ptr<long> live_;
    };
    class Context : public USBContext {
    public:
        explicit Context(std::shared_ptr<FakeBus> bus) : bus_(std::move(bus)) {}
        int GetDeviceList(USBDeviceList& out) override {
            // Clearing drops the references in the caller's list before new objects are made. Each
            // call creates new devices, even for printers that were listed before.
            out.clear();
            for (const auto& p : bus_->printers) {
                out.push_back(std::make_shared<CountedDevice>(p, bus_->live_));
            }
            return USBResult::kSuccess;
        }

    private:
        std::shared_ptr<FakeBus> bus_;
    };
    std::shared_ptr<long> live_ = std::make_shared<long>(0);
};

// The connection record of printer.
inline _tagPIF_PRINTER_ RecordOf(const FakePrinter& printer, bool noVendorInterface) {
    // Copies the printer's current identity, so later changes to the printer do not reach the
    // record. Vendor id, product id and serial number must match the printer for an open to
    // succeed.
    _tagPIF_PRINTER_ record;
    record.kind = _tagPIF_PRINTER_::kLibraryKind;
    record.interfaceType = PifInterface::kUsb;
    SetPifText(record.manufacturer, printer.manufacturer);
    SetPifText(record.model, printer.product);
    SetPifText(record.serialNumber, printer.serial);
    record.vendorId = printer.vendorId;
    record.productId = printer.productId;
    record.noVendorInterface = noVendorInterface ? 1 : 0;
    return record;
}

}  // namespace usbfake

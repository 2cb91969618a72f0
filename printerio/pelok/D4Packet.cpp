/*
 * Builds the packets as plain byte vectors and does no I/O. The transaction builders start from
 * one six-byte header, append their body and write the total size into bytes 2-3 last, so a
 * builder that appends after Transaction patches the length again. Data wraps payload bytes for a
 * channel in the same layout, RemoteModePayload prepares such a payload, and ReadUint16 takes
 * answers apart.
 */
#include "printerio/pelok/D4Packet.h"

#include <cstring>
#include <initializer_list>

#include "printerio/pelok/RemoteModeFrame.h"

namespace {

void AppendUint16(D4Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void AppendText(D4Bytes& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// Must follow the last append, as the field counts the whole packet, header included: 17 bytes
// give 0x00 0x11. The field has 16 bits, so a packet may not exceed 65535 bytes.
void PatchLength(D4Bytes& packet) {
    packet[D4Wire::kLengthOffset] = static_cast<std::uint8_t>(packet.size() >> 8);
    packet[D4Wire::kLengthOffset + 1] = static_cast<std::uint8_t>(packet.size() & 0xFF);
}

D4Bytes TransactionHeader() {
    return {D4Wire::kTransactionSocket, D4Wire::kTransactionSocket, 0, 0,
            D4Wire::kTransactionCredit, D4Wire::kTransactionControl};
}

D4Bytes Transaction(std::initializer_list<std::uint8_t> body) {
    D4Bytes packet = TransactionHeader();
    packet.insert(packet.end(), body);
    PatchLength(packet);
    return packet;
}

}  // namespace

namespace D4Packet {

D4Bytes Entry() {
    // The entry string stands where the control byte would be.
    D4Bytes packet = TransactionHeader();
    // Five header bytes and the 22-byte text make 27 in all, so the length field reads 0x00 0x1B.
    packet.pop_back();
    AppendText(packet, D4Wire::kEntryText);
    PatchLength(packet);
    return packet;
}

D4Bytes Init() { return Transaction({D4Wire::Command::kInit, D4Wire::kRevision}); }

D4Bytes GetSocketID(const char* service) {
    D4Bytes packet = Transaction({D4Wire::Command::kGetSocketID});
    AppendText(packet, service);
    PatchLength(packet);
    return packet;
}

D4Bytes OpenChannel(std::uint8_t socket, std::uint16_t toPrinter, std::uint16_t toHost) {
    D4Bytes packet = Transaction({D4Wire::Command::kOpenChannel, socket, socket});
    AppendUint16(packet, toPrinter);
    AppendUint16(packet, toHost);
    packet.insert(packet.end(), 4, 0x00);
    PatchLength(packet);
    return packet;
}

D4Bytes CloseChannel(std::uint8_t socket) {
    return Transaction({D4Wire::Command::kCloseChannel, socket, socket, 0x00});
}

D4Bytes CreditRequest(std::uint8_t socket) {
    D4Bytes packet = Transaction({D4Wire::Command::kCreditRequest, socket, socket});
    AppendUint16(packet, D4Wire::kCreditAsked);
    AppendUint16(packet, D4Wire::kCreditMaximum);
    PatchLength(packet);
    return packet;
}

D4Bytes Credit(std::uint8_t socket) {
    D4Bytes packet = Transaction({D4Wire::Command::kCredit, socket, socket});
    // The one-byte constant widens to two bytes here, 0x00 0x01.
    AppendUint16(packet, D4Wire::kCreditGranted);
    PatchLength(packet);
    return packet;
}

D4Bytes Exit() { return Transaction({D4Wire::Command::kExit}); }

D4Bytes Data(std::uint8_t socket, const std::uint8_t* payload, std::size_t count) {
    D4Bytes packet = {socket, socket, 0, 0, D4Wire::kDataCredit, D4Wire::kDataControl};
    if (count > 0) packet.insert(packet.end(), payload, payload + count);
    PatchLength(packet);
    return packet;
}

D4Bytes RemoteModePayload(const std::uint8_t* block, std::size_t count, bool withStatusRequest) {
    D4Bytes payload;
    RemoteModeFrame::AppendEnter(payload);
    if (count > 0) payload.insert(payload.end(), block, block + count);
    if (withStatusRequest) {
        payload.insert(payload.end(), std::begin(D4Wire::kRemoteStatusRequest),
                       std::end(D4Wire::kRemoteStatusRequest));
    }
    RemoteModeFrame::AppendExit(payload);
    return payload;
}

// The -1 lies outside the 0 to 65535 a field can hold, so callers can tell a short answer from a
// real zero. With offset 2, three bytes give -1 and four bytes ending 0x02 0x00 give 512.
int ReadUint16(const std::uint8_t* bytes, std::size_t count, std::size_t offset) {
    if (offset + 2 > count) return -1;
    return (bytes[offset] << 8) | bytes[offset + 1];
}

}  // namespace D4Packet

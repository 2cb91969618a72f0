#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// IEEE 1284.4 ("D4") packets as the maker's printers speak them over USB:
// the transaction packets of socket 0, data packets on a channel, the
// remote-mode wrapper, and the offsets read from the printer's answers.
namespace D4Wire {

// Every packet: primary socket, secondary socket, 16-bit big-endian length
// of the whole packet, credit, control.
inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::size_t kLengthOffset = 2;
inline constexpr std::size_t kMaxPacketSize = 4096;

// Socket 0 carries the transactions.
inline constexpr std::uint8_t kTransactionSocket = 0x00;
inline constexpr std::uint8_t kTransactionCredit = 0x01;
inline constexpr std::uint8_t kTransactionControl = 0x00;
inline constexpr std::uint8_t kDataCredit = 0x00;
inline constexpr std::uint8_t kDataControl = 0x01;

namespace Command {
inline constexpr std::uint8_t kInit = 0x00;
inline constexpr std::uint8_t kOpenChannel = 0x01;
inline constexpr std::uint8_t kCloseChannel = 0x02;
inline constexpr std::uint8_t kCredit = 0x03;
inline constexpr std::uint8_t kCreditRequest = 0x04;
inline constexpr std::uint8_t kExit = 0x08;
inline constexpr std::uint8_t kGetSocketID = 0x09;
}  // namespace Command

// Entry: the transaction header without its control byte, then this text.
inline constexpr char kEntryText[] = "@ZJL 1284.4\n@ZJL\n@ZJL\n";
inline constexpr std::uint8_t kRevision = 0x10;

namespace Service {
inline constexpr char kControl[] = "ZELKO-CTRL";
inline constexpr char kData[] = "ZELKO-DATA";
}  // namespace Service

// OpenChannel's maximum packet sizes, host to printer and printer to host.
namespace ChannelSize {
inline constexpr std::uint16_t kControlToPrinter = 0x0200;
inline constexpr std::uint16_t kControlToHost = 0x0200;
inline constexpr std::uint16_t kDataToPrinter = 0x1000;
inline constexpr std::uint16_t kDataToHost = 0x0200;
}  // namespace ChannelSize

// CreditRequest asks this many credits, at most kCreditMaximum.
inline constexpr std::uint16_t kCreditAsked = 0x0080;
inline constexpr std::uint16_t kCreditMaximum = 0xFFFF;
// Credit grants the printer this many.
inline constexpr std::uint8_t kCreditGranted = 0x01;

// Offsets in the printer's answers.
namespace Answer {
inline constexpr std::size_t kGetSocketIDResult = 7;
inline constexpr std::size_t kGetSocketIDSocket = 8;
inline constexpr std::size_t kOpenChannelPacketSize = 12;
inline constexpr std::size_t kOpenChannelCredit = 14;
inline constexpr std::size_t kCreditRequestCredit = 10;
}  // namespace Answer

// Appended inside the remote-mode wrapper when a reply is wanted.
inline constexpr std::uint8_t kRemoteStatusRequest[] = {'S', 'T', 0x01, 0x00, 0x01};

// The status request on the control channel.
inline constexpr std::uint8_t kControlStatusRequest[] = {'s', 't', 0x01, 0x00, 0x01};

// An unsolicited status block: the marker, one length byte n after it at
// kStatusBlockLengthOffset; 12 + n bytes in all.
inline constexpr char kStatusBlockMarker[] = "@BDC ST2\r\n";
inline constexpr std::size_t kStatusBlockLengthOffset = 10;
inline constexpr std::size_t kStatusBlockFixedSize = 12;
// The payload start of the answer to the appended status request.
inline constexpr char kStatusAnswerPrefix[] = "@BDC PS\r\nST:";

}  // namespace D4Wire

using D4Bytes = std::vector<std::uint8_t>;

// The transaction packets (socket 0).
namespace D4Packet {
D4Bytes Entry();
D4Bytes Init();
// REQUIRES: service is one of D4Wire::Service.
D4Bytes GetSocketID(const char* service);
D4Bytes OpenChannel(std::uint8_t socket, std::uint16_t toPrinter, std::uint16_t toHost);
D4Bytes CloseChannel(std::uint8_t socket);
D4Bytes CreditRequest(std::uint8_t socket);
D4Bytes Credit(std::uint8_t socket);
D4Bytes Exit();

// A data packet on channel `socket` around count payload bytes.
// REQUIRES: count <= D4Wire::kMaxPacketSize - D4Wire::kHeaderSize.
D4Bytes Data(std::uint8_t socket, const std::uint8_t* payload, std::size_t count);

// The remote-mode wrapper (RemoteModeFrame) around a block, with the status
// request before its exit when a reply is wanted.
D4Bytes RemoteModePayload(const std::uint8_t* block, std::size_t count, bool withStatusRequest);

// The big-endian 16-bit value at offset, or -1 when the bytes end before it.
int ReadUint16(const std::uint8_t* bytes, std::size_t count, std::size_t offset);
// The packet length of a header (bytes 2-3), or -1 when fewer than 4 bytes.
inline int PacketLength(const std::uint8_t* bytes, std::size_t count) {
    return ReadUint16(bytes, count, D4Wire::kLengthOffset);
}
}  // namespace D4Packet

/*
 * Compares the packets D4Packet builds with byte images written out by hand, and reads lengths
 * back out of raw bytes. In these images bytes 2 and 3 hold the length of the whole packet, high
 * byte first and header included. A change to a packet's contents therefore has to be matched in
 * its length field too.
 */
#include "printerio/pelok/D4Packet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

D4Bytes Concat(D4Bytes head, const std::string& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

struct Layout {
    const char* name;
    D4Bytes built;
    D4Bytes expected;
};

TEST(D4PacketTest, TransactionPacketsMatchTheWireByteForByte) {
    const std::uint8_t s = 0x42;
    // The length field can be checked by adding up: Entry is 5 bytes plus 22 characters, 27 or
    // 0x1B, and a GetSocketID packet is 7 plus 10, 17 or 0x11.
    const Layout layouts[] = {
        {"Entry", D4Packet::Entry(),
         Concat({0x00, 0x00, 0x00, 0x1B, 0x01}, "@ZJL 1284.4\n@ZJL\n@ZJL\n")},
        {"Init", D4Packet::Init(), {0x00, 0x00, 0x00, 0x08, 0x01, 0x00, 0x00, 0x10}},
        {"GetSocketID control", D4Packet::GetSocketID(D4Wire::Service::kControl),
         Concat({0x00, 0x00, 0x00, 0x11, 0x01, 0x00, 0x09}, "ZELKO-CTRL")},
        {"GetSocketID data", D4Packet::GetSocketID(D4Wire::Service::kData),
         Concat({0x00, 0x00, 0x00, 0x11, 0x01, 0x00, 0x09}, "ZELKO-DATA")},
        {"OpenChannel control",
         D4Packet::OpenChannel(s, 0x0200, 0x0200),
         {0x00, 0x00, 0x00, 0x11, 0x01, 0x00, 0x01, s, s, 0x02, 0x00, 0x02, 0x00, 0, 0, 0, 0}},
        {"OpenChannel data",
         D4Packet::OpenChannel(s, 0x1000, 0x0200),
         {0x00, 0x00, 0x00, 0x11, 0x01, 0x00, 0x01, s, s, 0x10, 0x00, 0x02, 0x00, 0, 0, 0, 0}},
        {"CloseChannel",
         D4Packet::CloseChannel(s),
         {0x00, 0x00, 0x00, 0x0A, 0x01, 0x00, 0x02, s, s, 0x00}},
        {"CreditRequest",
         D4Packet::CreditRequest(s),
         {0x00, 0x00, 0x00, 0x0D, 0x01, 0x00, 0x04, s, s, 0x00, 0x80, 0xFF, 0xFF}},
        {"Credit",
         D4Packet::Credit(s),
         {0x00, 0x00, 0x00, 0x0B, 0x01, 0x00, 0x03, s, s, 0x00, 0x01}},
        {"Exit", D4Packet::Exit(), {0x00, 0x00, 0x00, 0x07, 0x01, 0x00, 0x08}},
    };
    for (const Layout& layout : layouts) {
        EXPECT_EQ(layout.built, layout.expected) << layout.name;
    }
}

TEST(D4PacketTest, DataPacketCarriesItsWholeLengthBigEndian) {
    // 0x0123 is 291 payload bytes; six header bytes make it 297, or 0x0129, and that total is what
    // the length field must carry.
    D4Bytes payload(0x0123, 0xAB);
    const D4Bytes packet = D4Packet::Data(0x40, payload.data(), payload.size());
    ASSERT_EQ(packet.size(), 0x0123u + 6);
    EXPECT_EQ(packet[0], 0x40);
    EXPECT_EQ(packet[1], 0x40);
    // 0x0129: a length above 255 needs both bytes.
    EXPECT_EQ(packet[2], 0x01);
    EXPECT_EQ(packet[3], 0x29);
    EXPECT_EQ(packet[4], 0x00);
    EXPECT_EQ(packet[5], 0x01);
    EXPECT_EQ(D4Packet::PacketLength(packet.data(), packet.size()), 0x0129);
}

TEST(D4PacketTest, RemoteModeWrapperWithAndWithoutStatusRequest) {
    const D4Bytes block = {0x10, 0x20};
    const D4Bytes enter = {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 0x52,
                           0x45, 0x4D, 0x4F, 0x54, 0x45, 0x31};
    // The status request is the five bytes from 'S' to the second 0x01. It sits between the
    // unchanged block and the four closing bytes.
    D4Bytes withStatus = enter;
    withStatus.insert(withStatus.end(), {0x10, 0x20, 'S', 'T', 0x01, 0x00, 0x01, 0x1B, 0, 0, 0});
    D4Bytes without = enter;
    without.insert(without.end(), {0x10, 0x20, 0x1B, 0, 0, 0});

    EXPECT_EQ(D4Packet::RemoteModePayload(block.data(), block.size(), true), withStatus);
    EXPECT_EQ(D4Packet::RemoteModePayload(block.data(), block.size(), false), without);
}

TEST(D4PacketTest, ReadUint16StaysWithinTheBytes) {
    const std::uint8_t bytes[] = {0x00, 0x00, 0xFF, 0xFE};
    EXPECT_EQ(D4Packet::ReadUint16(bytes, 4, 2), 0xFFFE);
    // Offset 2 needs bytes 2 and 3, but only three bytes are offered. The result is wider than 16
    // bits, so -1 cannot be mistaken for a value such as 0xFFFE.
    EXPECT_EQ(D4Packet::ReadUint16(bytes, 3, 2), -1);
    EXPECT_EQ(D4Packet::PacketLength(bytes, 3), -1);
}

}  // namespace

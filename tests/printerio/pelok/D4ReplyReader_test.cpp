/*
 * Feeds D4ReplyReader byte streams cut into transfers of different sizes and checks when it calls
 * an exchange complete, incomplete or malformed. A reader is built for one need, bytes are copied
 * into its write area and committed, and its state tells whether to go on. Once it is complete,
 * the wanted packet is read back and compared without its header. The count of completed packets
 * is checked separately, because it includes packets that are not the wanted one.
 */
#include "printerio/pelok/D4ReplyReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Need = D4ReplyReader::Need;
using State = D4ReplyReader::State;

D4Bytes Packet(const std::string& payload, std::uint8_t socket = 0x40) {
    return D4Packet::Data(socket, reinterpret_cast<const std::uint8_t*>(payload.data()),
                          payload.size());
}

D4Bytes Join(std::initializer_list<D4Bytes> parts) {
    D4Bytes all;
    for (const D4Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Feeds bytes in transfers of at most `step` bytes, as the IN endpoint
// would deliver them; stops once the reader is no longer incomplete.
State Feed(D4ReplyReader& reader, const D4Bytes& bytes, std::size_t step) {
    std::size_t at = 0;
    while (at < bytes.size() && reader.state() == State::kIncomplete) {
        // The copy must stay within WriteSpace(), as the reader owns the buffer. The loop also
        // relies on an incomplete reader offering some space, since a zero n would never advance.
        const std::size_t n = std::min({step, bytes.size() - at, reader.WriteSpace()});
        std::memcpy(reader.WriteArea(), bytes.data() + at, n);
        reader.Commit(n);
        at += n;
    }
    return reader.state();
}

std::string Wanted(const D4ReplyReader& reader) {
    // The payload starts after the six header bytes, which packetLength() includes, so this is
    // meant for a reader that has completed.
    return std::string(reinterpret_cast<const char*>(reader.packet()) + 6,
                       reader.packetLength() - 6);
}

const std::string kStatus = "@BDC PS\r\nST:01;";
const D4Bytes kBlock = [] {
    // Ten characters of heading, a count with its low byte first (3, 0) and the three bytes it
    // counts. The block has no packet header: read as one, 'D' and 'C' at bytes 2 and 3 give a
    // length of 0x4443, or 17475, so a reader that does not drop the block ends malformed.
    D4Bytes block = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n', 3, 0, 'a', 'b', 'c'};
    return block;
}();

struct Case {
    const char* name;
    Need need;
    bool dropStatusBlock;
    D4Bytes bytes;
    State state;
    std::string wanted;  // payload of the wanted packet when complete
};

TEST(D4ReplyReaderTest, GathersWhatEachExchangeNeedsWhateverTheTransferSizes) {
    const D4Bytes reply = Packet("REPLY-BYTES");
    const D4Bytes status = Packet(kStatus);
    // A remote reply needs both a reply and a status packet, in either order, and the reply is the
    // wanted one. A foreign packet arriving after the reply must not replace it.
    const Case cases[] = {
        {"command reply", Need::kCommandReply, false, reply, State::kComplete, "REPLY-BYTES"},
        {"command reply, a further packet behind it is not part of it", Need::kCommandReply, false,
         Join({reply, Packet("NEXT")}), State::kComplete, "REPLY-BYTES"},
        {"command reply, incomplete", Need::kCommandReply, false,
         D4Bytes(reply.begin(), reply.end() - 1), State::kIncomplete, ""},
        {"status block dropped before the reply", Need::kCommandReply, true, Join({kBlock, reply}),
         State::kComplete, "REPLY-BYTES"},
        {"status block kept on a vendor-interface printer", Need::kCommandReply, false,
         Join({kBlock, reply}), State::kMalformed, ""},
        {"remote: reply, then status", Need::kRemoteReply, false, Join({reply, status}),
         State::kComplete, "REPLY-BYTES"},
        {"remote: status, then reply", Need::kRemoteReply, false, Join({status, reply}),
         State::kComplete, "REPLY-BYTES"},
        {"remote: reply without status waits", Need::kRemoteReply, false, reply, State::kIncomplete,
         ""},
        {"remote: reply, foreign packet, status", Need::kRemoteReply, false,
         Join({reply, Packet("OTHER"), status}), State::kComplete, "REPLY-BYTES"},
        {"remote: status only", Need::kRemoteStatus, false, status, State::kComplete, kStatus},
        {"remote: a reply is not the status", Need::kRemoteStatus, false, reply, State::kIncomplete,
         ""},
        {"remote: status block, status, reply", Need::kRemoteReply, true,
         Join({kBlock, status, reply}), State::kComplete, "REPLY-BYTES"},
    };
    for (const Case& c : cases) {
        // 4096 can deliver several packets in one commit, 7 ends one byte past the first header,
        // and 1 splits even the length field. The outcome must be the same for all three.
        for (std::size_t step : {std::size_t{4096}, std::size_t{7}, std::size_t{1}}) {
            D4ReplyReader reader(c.need, c.dropStatusBlock);
            const State state = Feed(reader, c.bytes, step);
            EXPECT_EQ(state, c.state) << c.name << ", transfers of " << step;
            if (state == State::kComplete) {
                EXPECT_EQ(Wanted(reader), c.wanted) << c.name << ", transfers of " << step;
            }
        }
    }
}

TEST(D4ReplyReaderTest, HeaderLengthsThatCannotBeAPacketAreMalformed) {
    for (int length : {0, 5, 4097, 0xFFFF}) {
        D4ReplyReader reader(Need::kCommandReply, false);
        // Seven bytes are enough to decide: the reader must refuse the length from the header
        // without waiting for a body. 0 and 5 are shorter than the header itself, and 4097 is sent
        // as 0x10, 0x01.
        const D4Bytes bytes = {0x02,
                               0x02,
                               static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(length & 0xFF),
                               0x00,
                               0x01,
                               'x'};
        EXPECT_EQ(Feed(reader, bytes, 64), State::kMalformed) << length;
        EXPECT_EQ(reader.WriteSpace(), 0u);
    }
}

TEST(D4ReplyReaderTest, ReplyOfTheLargestSizeFitsAndCountsOnePacket) {
    const std::string payload(D4Wire::kMaxPacketSize - 6, 'p');
    D4ReplyReader reader(Need::kCommandReply, false);
    EXPECT_EQ(Feed(reader, Packet(payload), 512), State::kComplete);
    EXPECT_EQ(reader.packetLength(), D4Wire::kMaxPacketSize);
    EXPECT_EQ(reader.completedPackets(), 1);
}

TEST(D4ReplyReaderTest, CountsEveryCompletedPacketForCredit) {
    D4ReplyReader reader(Need::kRemoteReply, false);
    // The reply alone does not end a remote exchange, yet it already counts as one packet. The
    // second Feed continues with the same reader, and the status packet brings the count to two.
    EXPECT_EQ(Feed(reader, Packet("R"), 64), State::kIncomplete);
    EXPECT_EQ(reader.completedPackets(), 1);
    EXPECT_EQ(Feed(reader, Packet(kStatus), 64), State::kComplete);
    EXPECT_EQ(reader.completedPackets(), 2);
}

}  // namespace

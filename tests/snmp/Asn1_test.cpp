/*
 * Exercises the BER codec with fixed octet strings: elements are built from values or text,
 * encoded and compared as hex, then parsed back. Constructed elements are edited through child
 * indexes, where the handling of an index out of range differs from call to call. Other tests feed
 * truncated or overlong input, for which the parser keeps the octets that are there or yields the
 * empty element. The last tests cover indefinite lengths, very deep nesting and copies.
 */
#include "snmp/Asn1.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/snmp/Hex.h"

namespace {

using bertest::FromHex;
using bertest::ToHex;

Asn1 Sequence() { return Asn1(Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed); }

// Index -1 appends, so the children keep the order of the list.
Asn1 SequenceOf(std::initializer_list<int> values) {
    Asn1 seq = Sequence();
    for (int v : values) seq.InsertChild(Asn1(v), -1);
    return seq;
}

// The empty element is how the codec reports that nothing was there; it encodes as tag 0 with
// length 0, the same two octets that close an indefinite form.
void ExpectEmptyElement(const Asn1& e) {
    EXPECT_TRUE(e.IsEmptyElement());
    EXPECT_EQ(ToHex(e.Encode()), "00 00");
}

TEST(Asn1Test, IntegersEncodeMinimallyAndReadBack) {
    struct Case {
        int value;
        const char* encoding;
    };
    // The top bit of the first content octet is the sign, so 128 needs a leading 00 and -129 a
    // leading FF, while 127 and -128 still fit one octet.
    const Case cases[] = {
        {0, "02 01 00"},
        {127, "02 01 7F"},
        {128, "02 02 00 80"},
        {-128, "02 01 80"},
        {-129, "02 02 FF 7F"},
        {255, "02 02 00 FF"},
        {32767, "02 02 7F FF"},
        {32768, "02 03 00 80 00"},
        {65535, "02 03 00 FF FF"},
        {-32769, "02 03 FF 7F FF"},
        {8388608, "02 04 00 80 00 00"},
        {INT_MAX, "02 04 7F FF FF FF"},
        {INT_MIN, "02 04 80 00 00 00"},
        {-1, "02 01 FF"},
    };
    for (const Case& c : cases) {
        const Asn1 e(c.value);
        EXPECT_EQ(ToHex(e.Encode()), c.encoding) << c.value;
        EXPECT_EQ(e.IntValue(), c.value);
        EXPECT_EQ(Asn1(e.Encode()).IntValue(), c.value);
    }
}

TEST(Asn1Test, IntValueOfOddContents) {
    // No content octets at all read as 0.
    EXPECT_EQ(Asn1(FromHex("02 00")).IntValue(), 0);
    // More than four bytes: the last four count.
    EXPECT_EQ(Asn1(FromHex("02 05 FF 00 00 00 01")).IntValue(), 1);
    // Fewer than four octets are extended by the sign of the first: 80 00 00 is -2^23.
    EXPECT_EQ(Asn1(FromHex("02 03 80 00 00")).IntValue(), -8388608);
}

TEST(Asn1Test, LengthOctets) {
    struct Case {
        int contentLength;
        const char* header;
    };
    // Up to 127 the length is the octet itself. Above that, 80 plus a count announces how many
    // length octets follow, as few as possible: 300 is 01 2C, hence 82 01 2C.
    const Case cases[] = {
        {0, "04 00"},
        {127, "04 7F"},
        {128, "04 81 80"},
        {200, "04 81 C8"},
        {255, "04 81 FF"},
        {256, "04 82 01 00"},
        {300, "04 82 01 2C"},
        {65536, "04 83 01 00 00"},
        {16777216, "04 84 01 00 00 00"},
    };
    for (const Case& c : cases) {
        const Asn1 e(Binary(std::uint8_t{0x5A}, c.contentLength), Asn1::kOctetString,
                     Asn1::kUniversal, Asn1::kPrimitive);
        const Binary encoding = e.Encode();
        // What the encoding has beyond the content is the header, so the large content never has
        // to be written out as hex.
        const int headerLength = encoding.Length() - c.contentLength;
        EXPECT_EQ(ToHex(encoding.Left(headerLength)), c.header) << c.contentLength;
        const Asn1 parsed(encoding);
        EXPECT_EQ(parsed.ContentBytes().Length(), c.contentLength);
        EXPECT_EQ(parsed.GetTagNumber(), Asn1::kOctetString);
    }
}

TEST(Asn1Test, IdentifierOctets) {
    // The identifier octet is class * 64, plus 32 if constructed, plus the tag: context 0 is 80 +
    // 20 = A0 in hex.
    EXPECT_EQ(ToHex(Asn1(0, Asn1::kContext, Asn1::kConstructed).Encode()), "A0 00");
    EXPECT_EQ(ToHex(Asn1(3, Asn1::kContext, Asn1::kConstructed).Encode()), "A3 00");
    EXPECT_EQ(ToHex(Asn1(30, Asn1::kPrivate, Asn1::kPrimitive).Encode()), "DE 00");
    // From 31 on the low five bits are all ones and the tag number follows, seven bits per octet:
    // 200 = 1 * 128 + 72 becomes 81 48.
    EXPECT_EQ(ToHex(Asn1(31, Asn1::kApplication, Asn1::kPrimitive).Encode()), "5F 1F 00");
    EXPECT_EQ(ToHex(Asn1(200, Asn1::kContext, Asn1::kPrimitive).Encode()), "9F 81 48 00");
    // The class keeps only its two bits and the flag is 0 or 1.
    EXPECT_EQ(ToHex(Asn1(1, 0x41, 7).Encode()), "61 00");
}

TEST(Asn1Test, ObjectIdentifiersFromText) {
    struct Case {
        const char* text;
        const char* encoding;
    };
    // The first two arcs share an octet, 40 * 1 + 3 = 2B hex; a missing second arc counts as 0, so
    // "1" gives 28 hex. An empty arc, between two dots or after the last one, is written as 0.
    const Case cases[] = {
        {"1.3.6.1.4.1", "06 05 2B 06 01 04 01"},
        {"1.3.6.1.4.1.200", "06 07 2B 06 01 04 01 81 48"},
        {"1.3", "06 01 2B"},
        {"1.3.", "06 02 2B 00"},
        {"1.3.6.", "06 03 2B 06 00"},
        {"1.3..6", "06 03 2B 00 06"},
        {"1", "06 01 28"},
        {"2.47", "06 01 7F"},
        {"1.3.6.1.4.1.51797", "06 08 2B 06 01 04 01 83 94 55"},
        {"1.3.4294967295", "06 06 2B 8F FF FF FF 7F"},
        {"1 3 6", "06 02 2B 06"},  // any non-digit separates
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToHex(Asn1(c.text, Asn1::kObjectIdentifier, Asn1::kUniversal).Encode()),
                  c.encoding)
            << c.text;
    }
}

TEST(Asn1Test, BitsAndAddressesFromText) {
    struct Case {
        const char* text;
        int tagNumber;
        int tagClass;
        const char* content;
    };
    // For bits, blanks and tabs are skipped and the x counts as a one; the first octet says how
    // many bits of the last are unused. For addresses, missing numbers become 0, numbers keep
    // their low byte, so 257 gives 01, and a fifth number is dropped.
    const Case cases[] = {
        {"1 0 1", Asn1::kBitString, Asn1::kUniversal, "05 A0"},
        {"11111111", Asn1::kBitString, Asn1::kUniversal, "00 FF"},
        {"", Asn1::kBitString, Asn1::kUniversal, "00"},
        {"111111111", Asn1::kBitString, Asn1::kUniversal, "07 FF 80"},
        {"x0\t1", Asn1::kBitString, Asn1::kUniversal, "05 A0"},
        {"192.168.0.10", Asn1::kIpAddress, Asn1::kApplication, "C0 A8 00 0A"},
        {"10.1", Asn1::kIpAddress, Asn1::kApplication, "0A 01 00 00"},
        {"256.257.1.2.3", Asn1::kIpAddress, Asn1::kApplication, "00 01 01 02"},
    };
    for (const Case& c : cases) {
        const Asn1 e(c.text, c.tagNumber, c.tagClass);
        EXPECT_EQ(ToHex(e.ContentBytes()), c.content) << c.text;
        EXPECT_FALSE(e.IsConstructed());
    }
    // A text with a zero inside keeps only what precedes it.
    EXPECT_EQ(Asn1(std::string("ab\0cd", 5), Asn1::kOctetString, Asn1::kUniversal).ContentText(),
              "ab");
    const std::uint8_t raw[] = {'a', 0, 'b'};
    // Pointer and length together keep a zero inside, unlike the string constructor above.
    EXPECT_EQ(Asn1(raw, 3, Asn1::kOctetString, Asn1::kUniversal).ContentText(),
              std::string("a\0b", 3));
}

TEST(Asn1Test, SequenceOfIntegers) {
    const Asn1 seq = SequenceOf({1, 2});
    EXPECT_EQ(ToHex(seq.Encode()), "30 06 02 01 01 02 01 02");
    EXPECT_EQ(seq.ChildCount(), 2);
    EXPECT_EQ(ToHex(seq.GetChild(1).Encode()), "02 01 02");
    // An index without a child gives the empty element rather than an error. Here -1 does not mean
    // the last child, as it does for RemoveChild.
    ExpectEmptyElement(seq.GetChild(2));
    ExpectEmptyElement(seq.GetChild(-1));
}

TEST(Asn1Test, ParsingTakesWhatIsThere) {
    // Five octets are stated and two are there; the element keeps those two.
    const Asn1 octets(FromHex("04 05 41 42"));
    EXPECT_EQ(octets.GetTagNumber(), Asn1::kOctetString);
    EXPECT_EQ(octets.ContentText(), "AB");

    // The stated length ends the element, so the FF behind it is not part of the content.
    const Asn1 parsed(FromHex("A3 03 02 01 07 FF"));
    EXPECT_EQ(parsed.GetTagClass(), Asn1::kContext);
    EXPECT_TRUE(parsed.IsConstructed());
    EXPECT_EQ(parsed.GetTagNumber(), 3);
    EXPECT_EQ(ToHex(parsed.ContentBytes()), "02 01 07");

    // The multi-byte tag form is not read: 1F is tag 31 and the next byte
    // is the length.
    const Asn1 high(FromHex("5F 02 41 42"));
    EXPECT_EQ(high.GetTagNumber(), 31);
    EXPECT_EQ(high.GetTagClass(), Asn1::kApplication);
    EXPECT_EQ(high.ContentText(), "AB");
}

TEST(Asn1Test, HostileFramesNeverReadOutsideTheInput) {
    struct Case {
        const char* input;
        bool empty;
        const char* content;
    };
    // A header that cannot be completed gives the empty element. A stated length beyond the input
    // is cut to what is left, however large it is, so FF FF FF FF must not turn into a negative
    // number on the way.
    const Case cases[] = {
        {"", true, ""},
        {"30", true, ""},
        {"04 82 01", true, ""},                 // length bytes cut short
        {"04 84 FF FF FF FF 41", false, "41"},  // stated 4 GiB, one byte there
        {"04 88 FF FF FF FF FF FF FF FF 41 42", false, "41 42"},
        {"04 FF 41", true, ""},  // 127 length bytes announced
        {"04 81 05 41 42", false, "41 42"},
        {"04 80 41 00 00", true, ""},  // indefinite form of a primitive
        {"04 00 41", false, ""},
    };
    for (const Case& c : cases) {
        const Binary input = FromHex(c.input);
        const Asn1 e(Binary(input.Data(), input.Length()));
        // Empty element and empty content are different things: 04 00 is a real octet string with
        // nothing in it.
        EXPECT_EQ(e.IsEmptyElement(), c.empty) << c.input;
        EXPECT_EQ(ToHex(e.ContentBytes()), c.content) << c.input;
        EXPECT_GE(e.ChildCount(), 0);
    }
}

TEST(Asn1Test, ChildScanOverHostileContents) {
    struct Case {
        const char* content;
        int count;
        const char* lastChild;
    };
    // The scan goes from header to header. In the fifth row the first child claims more than is
    // left and swallows the 02 01 05 behind it, so one child remains. In the last row the eight
    // length octets use up the input, which leaves a child without content.
    const Case cases[] = {
        {"", 0, ""},
        {"02 01 05 02", 1, "02 01 05"},        // a lone identifier ends the scan
        {"02 01 05 04 09 41", 2, "04 01 41"},  // a cut child still counts
        {"02 01 05 04 84 7F FF FF FF 41", 2, "04 01 41"},
        {"04 84 FF FF FF FF 41 02 01 05", 1, "04 04 41 02 01 05"},
        {"02 01 05 02 88 FF FF FF FF FF FF FF FF", 2, "02 00"},
    };
    for (const Case& c : cases) {
        const Asn1 seq(FromHex(c.content), Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed);
        EXPECT_EQ(seq.ChildCount(), c.count) << c.content;
        if (c.count > 0) {
            // A cut child is encoded again with its real length: 04 09 41 comes back as 04 01 41.
            EXPECT_EQ(ToHex(seq.GetChild(c.count - 1).Encode()), c.lastChild) << c.content;
        }
        ExpectEmptyElement(seq.GetChild(c.count));
    }
}

TEST(Asn1Test, InsertChild) {
    Asn1 seq = SequenceOf({1, 2});
    // Inserting the empty element changes nothing, and the given index comes back as it was, even
    // -1.
    EXPECT_EQ(seq.InsertChild(Asn1(), 0), 0);
    EXPECT_EQ(seq.InsertChild(Asn1(), -1), -1);
    EXPECT_EQ(ToHex(seq.Encode()), "30 06 02 01 01 02 01 02");

    // The result is the index where the child ends up. The values go from 1 2 to 9 1 2, then 9 1 8
    // 2; -1 appends at 4, and 99 is past the end and appends too, at 5.
    EXPECT_EQ(seq.InsertChild(Asn1(9), 0), 0);
    EXPECT_EQ(seq.InsertChild(Asn1(8), 2), 2);
    EXPECT_EQ(seq.InsertChild(Asn1(7), -1), 4);
    EXPECT_EQ(seq.InsertChild(Asn1(6), 99), 5);
    EXPECT_EQ(ToHex(seq.ContentBytes()), "02 01 09 02 01 01 02 01 08 02 01 02 02 01 07 02 01 06");

    // Behind a cut last child the insertion lands at the end of the content.
    Asn1 cut(FromHex("02 01 05 04 09 41"), Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed);
    // The scan counts two children, the cut one included, so index 5 becomes 2.
    EXPECT_EQ(cut.InsertChild(Asn1(1), 5), 2);
    EXPECT_EQ(ToHex(cut.ContentBytes()), "02 01 05 04 09 41 02 01 01");
}

TEST(Asn1Test, RemoveChild) {
    struct Case {
        int index;
        int result;
        const char* content;
    };
    // Both 3 and -1 remove the last child, and the result is the index that was really removed.
    const Case cases[] = {
        {0, 0, "02 01 02 02 01 03"}, {1, 1, "02 01 01 02 01 03"},  {2, 2, "02 01 01 02 01 02"},
        {3, 2, "02 01 01 02 01 02"}, {-1, 2, "02 01 01 02 01 02"},
    };
    for (const Case& c : cases) {
        // A fresh sequence for each row, since the call changes it.
        Asn1 seq = SequenceOf({1, 2, 3});
        EXPECT_EQ(seq.RemoveChild(c.index), c.result) << c.index;
        EXPECT_EQ(ToHex(seq.ContentBytes()), c.content) << c.index;
    }
    Asn1 empty = Sequence();
    // An empty sequence also returns 0, so the result alone does not tell whether a child was
    // removed.
    EXPECT_EQ(empty.RemoveChild(0), 0);
    EXPECT_TRUE(empty.ContentBytes().IsEmpty());

    // Removing the last child also drops what no scan can read behind it.
    Asn1 trailing(FromHex("02 01 01 02 01 02 FF"), Asn1::kSequence, Asn1::kUniversal,
                  Asn1::kConstructed);
    // The lone FF is too short to be a child; it goes together with child 1.
    EXPECT_EQ(trailing.RemoveChild(-1), 1);
    EXPECT_EQ(ToHex(trailing.ContentBytes()), "02 01 01");
}

TEST(Asn1Test, SwapChildren) {
    Asn1 seq = SequenceOf({1, 2, 3});
    EXPECT_TRUE(seq.SwapChildren(0, 2));
    EXPECT_EQ(ToHex(seq.ContentBytes()), "02 01 03 02 01 02 02 01 01");
    // The indexes may come in either order.
    EXPECT_TRUE(seq.SwapChildren(2, 1));
    EXPECT_EQ(ToHex(seq.ContentBytes()), "02 01 03 02 01 01 02 01 02");
    // False means nothing was swapped: equal indexes, an index past the end or a negative one. No
    // index is adjusted here, unlike in InsertChild and RemoveChild.
    EXPECT_FALSE(seq.SwapChildren(1, 1));
    EXPECT_FALSE(seq.SwapChildren(0, 3));
    EXPECT_FALSE(seq.SwapChildren(-1, 0));

    // A child that reads as the empty element (00 00) moves like any other.
    Asn1 odd(FromHex("00 00 02 01 05"), Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed);
    // Success therefore cannot be judged by whether a child reads as empty; that would refuse this
    // swap.
    EXPECT_TRUE(odd.SwapChildren(0, 1));
    EXPECT_EQ(ToHex(odd.ContentBytes()), "02 01 05 00 00");
}

TEST(Asn1Test, NestedRoundTrip) {
    Asn1 varbind = Sequence();
    varbind.InsertChild(Asn1("1.3.6.1.4.1.51797.1.2", Asn1::kObjectIdentifier, Asn1::kUniversal),
                        -1);
    varbind.InsertChild(Asn1(Asn1::kNull, Asn1::kUniversal, Asn1::kPrimitive), -1);
    Asn1 list = Sequence();
    list.InsertChild(varbind, -1);
    // Context tag 0 is the GetRequest PDU of SNMP.
    Asn1 pdu(0, Asn1::kContext, Asn1::kConstructed);
    for (int v : {1, 0, 0}) pdu.InsertChild(Asn1(v), -1);
    pdu.InsertChild(list, -1);
    Asn1 message = Sequence();
    message.InsertChild(Asn1(0), -1);
    message.InsertChild(Asn1("abcde", Asn1::kOctetString, Asn1::kUniversal), -1);
    message.InsertChild(pdu, -1);

    const Asn1 parsed(message.Encode());
    // Encoding the parsed element again must give the same octets, so parsing loses nothing on the
    // way.
    EXPECT_TRUE(parsed.Encode().Equals(message.Encode()));
    const Asn1 readPdu = parsed.GetChild(2);
    EXPECT_EQ(readPdu.GetTagClass(), Asn1::kContext);
    EXPECT_EQ(readPdu.GetChild(0).IntValue(), 1);
    // The path is list, first entry, name: child 3 follows the three integers of the PDU.
    EXPECT_EQ(readPdu.GetChild(3).GetChild(0).GetChild(0).OidText(), "1.3.6.1.4.1.51797.1.2");
    EXPECT_EQ(parsed.GetChild(1).ContentText(), "abcde");
}

TEST(Asn1Test, IndefiniteLengthIsWrittenAndRead) {
    Asn1 seq = SequenceOf({1});
    seq.SetIndefinite(true);
    // 80 stands in place of a length, and 00 00 closes the content.
    EXPECT_EQ(ToHex(seq.Encode()), "30 80 02 01 01 00 00");

    Asn1 outer = Sequence();
    outer.InsertChild(seq, -1);
    outer.InsertChild(Asn1(2), -1);
    outer.SetIndefinite(true);
    const Binary encoding = outer.Encode();
    // The first 00 00 belongs to the inner sequence. The parser has to follow the nesting to find
    // the outer end; stopping at the first pair would lose the integer 2.
    EXPECT_EQ(ToHex(encoding), "30 80 30 80 02 01 01 00 00 02 01 02 00 00");

    const Asn1 parsed(encoding);
    EXPECT_TRUE(parsed.IsIndefinite());
    EXPECT_EQ(parsed.ChildCount(), 2);
    EXPECT_TRUE(parsed.GetChild(0).IsIndefinite());
    EXPECT_EQ(parsed.GetChild(0).GetChild(0).IntValue(), 1);
    EXPECT_EQ(parsed.GetChild(1).IntValue(), 2);
    EXPECT_TRUE(parsed.Encode().Equals(encoding));

    // Without its end-of-contents octets the content runs to the end.
    const Asn1 open(FromHex("30 80 02 01 01 02 01"));
    EXPECT_EQ(ToHex(open.ContentBytes()), "02 01 01 02 01");
}

TEST(Asn1Test, DeepIndefiniteNestingDoesNotExhaustTheStack) {
    // 400000 octets, each pair opening another sequence and none ever closed. One recursive call
    // per level would need 200000 stack frames.
    Binary deep = Binary::Repeat(FromHex("30 80"), 200000);
    const Asn1 parsed(deep);
    EXPECT_TRUE(parsed.IsIndefinite());
    // Only the outermost header of two octets is taken off; the rest stays as content and holds a
    // single child.
    EXPECT_EQ(parsed.ContentBytes().Length(), deep.Length() - 2);
    EXPECT_EQ(parsed.ChildCount(), 1);
}

TEST(Asn1Test, ClearAndCopies) {
    Asn1 e = SequenceOf({1, 2});
    Asn1 copy = e;
    // The copy must not share its content with the original, or clearing one would empty the
    // other.
    e.Clear();
    ExpectEmptyElement(e);
    EXPECT_EQ(copy.ChildCount(), 2);
    // Self-assignment must not release the content before it has been copied.
    copy = copy;
    EXPECT_EQ(copy.ChildCount(), 2);
}

}  // namespace

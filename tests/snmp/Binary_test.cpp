/*
 * Pins down the byte buffer the codec is built on, with small literal buffers compared as vectors.
 * Numeric access outside the buffer reads zero and writes nothing, while text reads outside it
 * throw. The Take calls return a value and remove its bytes, so the tests look at the buffer
 * afterwards as well as at the result. Counts of -1 mean "up to the end" or "with terminator",
 * depending on the call.
 */
#include "snmp/Binary.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// The buffer has to hold its own copy of the bytes, because the vector is gone when the function
// returns.
Binary Bytes(std::vector<std::uint8_t> bytes) {
    return Binary(bytes.data(), static_cast<int>(bytes.size()));
}

std::vector<std::uint8_t> Vec(const Binary& b) {
    return std::vector<std::uint8_t>(b.Data(), b.Data() + b.Length());
}

TEST(BinaryTest, ConstructorsGiveExactLengthsAndNoArrayWhenEmpty) {
    // Zero and negative counts both give the empty buffer, whose Data is null.
    for (int n : {0, -5}) {
        EXPECT_EQ(Binary(n).Length(), 0);
        EXPECT_EQ(Binary(n).Data(), nullptr);
        EXPECT_EQ(Binary(std::uint8_t{7}, n).Length(), 0);
    }
    const std::uint8_t src[] = {1, 2};
    EXPECT_EQ(Binary(src, 0).Data(), nullptr);
    // A null source gives an empty buffer whatever length is stated. The cast selects the
    // constructor that takes a pointer.
    EXPECT_EQ(Binary(static_cast<const void*>(nullptr), 4).Length(), 0);
    EXPECT_EQ(Vec(Binary(3)), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(Vec(Binary(std::uint8_t{0xAA}, 2)), (std::vector<std::uint8_t>{0xAA, 0xAA}));
    // The flag says whether to leave out the terminating zero; false stores it as a third byte.
    EXPECT_EQ(Vec(Binary("ab", false)), (std::vector<std::uint8_t>{'a', 'b', 0}));
    EXPECT_EQ(Vec(Binary("ab", true)), (std::vector<std::uint8_t>{'a', 'b'}));

    Binary filled = Bytes({1, 2, 3});
    filled.Resize(0);
    EXPECT_EQ(filled.Length(), 0);
    EXPECT_EQ(filled.Data(), nullptr);
}

TEST(BinaryTest, CopiesAreDeep) {
    Binary a = Bytes({1, 2, 3});
    Binary b(a);
    Binary c;
    c = a;
    // Changing the source after both copies shows that neither shares its array.
    a.Set(0, 9);
    EXPECT_EQ(b.Get(0), 1);
    EXPECT_EQ(c.Get(0), 1);
    c = c;  // self-assignment keeps the bytes
    EXPECT_EQ(Vec(c), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(BinaryTest, AccessOutsideTheBufferReadsZeroAndWritesNothing) {
    Binary b = Bytes({1, 2, 3, 4});
    for (int pos : {-1, 4, 1000}) {
        EXPECT_EQ(b.Get(pos), 0) << pos;
        b.Set(pos, 0xFF);
    }
    EXPECT_EQ(b.GetUInt16(3, false), 0);  // length - 1
    EXPECT_EQ(b.GetUInt16(-1, false), 0);
    EXPECT_EQ(b.GetUInt32(1, false), 0);
    // A four-byte value at 1 would need bytes 1 to 4 of a buffer that ends at 3. It is refused as
    // a whole, and the bytes that would fit are not written either.
    b.PutUInt32(1, 0xFFFFFFFF, false);  // length - 3
    b.PutUInt16(-1, 0xFFFF, false);
    b.PutUInt16(3, 0xFFFF, false);
    b.Overwrite(3, Bytes({9, 9}));
    // This single byte would fit the buffer; the negative position alone rules it out.
    b.Overwrite(-1, Bytes({9}));
    b.PutText(-1, "x", 1);
    EXPECT_EQ(Vec(b), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(BinaryTest, ValuesInBothByteOrders) {
    struct Case {
        bool littleEndian;
        std::vector<std::uint8_t> u16;
        std::vector<std::uint8_t> u32;
    };
    const Case cases[] = {
        {false, {0x12, 0x34}, {0x12, 0x34, 0x56, 0x78}},
        {true, {0x34, 0x12}, {0x78, 0x56, 0x34, 0x12}},
    };
    for (const Case& c : cases) {
        Binary b;
        b.AppendUInt16(0x1234, c.littleEndian);
        EXPECT_EQ(Vec(b), c.u16);
        EXPECT_EQ(b.GetUInt16(0, c.littleEndian), 0x1234);

        Binary w;
        w.AppendUInt32(0x12345678, c.littleEndian);
        EXPECT_EQ(Vec(w), c.u32);
        EXPECT_EQ(w.GetUInt32(0, c.littleEndian), 0x12345678u);

        Binary p(6);
        p.PutUInt32(2, 0x12345678, c.littleEndian);
        // A count of -1 takes everything from the position on.
        EXPECT_EQ(Vec(p.Mid(2, -1)), c.u32);
        p.PutUInt16(0, 0x1234, c.littleEndian);
        EXPECT_EQ(Vec(p.Left(2)), c.u16);

        // The value sits between EE and FF, so the check below shows that exactly its four bytes
        // are removed and the gap is closed.
        Binary t = Binary::Concat(Bytes({0xEE}), Bytes(c.u32));
        t.AppendByte(0xFF);
        EXPECT_EQ(t.TakeUInt32(1, c.littleEndian), 0x12345678u);
        EXPECT_EQ(Vec(t), (std::vector<std::uint8_t>{0xEE, 0xFF}));
    }
}

TEST(BinaryTest, TakeOutsideTheBufferRemovesNothing) {
    Binary b = Bytes({1, 2, 3});
    EXPECT_EQ(b.TakeByte(3), 0);
    EXPECT_EQ(b.TakeByte(-1), 0);
    // Two bytes from position 2 and four from 0 both exceed the length of 3. The 0 returned looks
    // like a stored zero, so callers have to check the length themselves.
    EXPECT_EQ(b.TakeUInt16(2, true), 0);
    EXPECT_EQ(b.TakeUInt32(0, true), 0u);
    EXPECT_EQ(b.Length(), 3);
    EXPECT_EQ(b.TakeByte(1), 2);
    EXPECT_EQ(Vec(b), (std::vector<std::uint8_t>{1, 3}));
    // After the byte 2 is gone, 1 and 3 are neighbours and read as 0x0103.
    EXPECT_EQ(b.TakeUInt16(0, false), 0x0103);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(BinaryTest, AppendAndRepeat) {
    Binary a = Bytes({1, 2});
    // Source and target are the same buffer: the length and bytes to copy must be those from
    // before it grows.
    a.Append(a);  // itself
    EXPECT_EQ(Vec(a), (std::vector<std::uint8_t>{1, 2, 1, 2}));
    // Adding an integer appends it as one byte.
    EXPECT_EQ(Vec(Bytes({1}) + 5), (std::vector<std::uint8_t>{1, 5}));
    EXPECT_EQ(Vec(Binary::Repeat(Bytes({7, 8}), 3)), (std::vector<std::uint8_t>{7, 8, 7, 8, 7, 8}));
    EXPECT_TRUE(Binary::Repeat(Bytes({7}), 0).IsEmpty());
    Binary r = Bytes({4});
    r.RepeatInPlace(2);
    EXPECT_EQ(Vec(r), (std::vector<std::uint8_t>{4, 4}));
    // A count below one empties the buffer.
    r.RepeatInPlace(-1);
    EXPECT_TRUE(r.IsEmpty());

    Binary grown = Bytes({1, 2});
    // Growing keeps the old bytes and fills the rest with zeros.
    grown.Resize(4);
    EXPECT_EQ(Vec(grown), (std::vector<std::uint8_t>{1, 2, 0, 0}));
    grown.Resize(1);
    EXPECT_EQ(Vec(grown), (std::vector<std::uint8_t>{1}));
}

TEST(BinaryTest, RepeatBeyondTheLengthLimitThrowsInsteadOfWrapping) {
    // 65536 * 65536 is 2^32, which would be 0 in 32-bit arithmetic and give an empty buffer
    // without any error.
    EXPECT_THROW(Binary::Repeat(Binary(std::uint8_t{1}, 1 << 16), 1 << 16), std::length_error);
}

TEST(BinaryTest, PutTextWidths) {
    struct Case {
        const char* text;
        int width;
        int size;
        std::vector<std::uint8_t> expected;
    };
    // A width of 0 or more is a fixed field, padded with zeros or cut without a terminator. With
    // -1 the text and its terminator are written, so "abc" needs four bytes. A field that does not
    // fit is not written at all.
    const Case cases[] = {
        {"abc", 5, 5, {'a', 'b', 'c', 0, 0}},
        {"abcdef", 3, 3, {'a', 'b', 'c'}},
        {"abc", -1, 4, {'a', 'b', 'c', 0}},
        {"abc", -1, 3, {0xEE, 0xEE, 0xEE}},  // no room for the terminator
        {"abc", 4, 3, {0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        // The EE filling shows bytes that were left alone, which zeros would hide behind the
        // padding.
        Binary b(std::uint8_t{0xEE}, c.size);
        b.PutText(0, c.text, c.width);
        EXPECT_EQ(Vec(b), c.expected) << c.text << " " << c.width;
    }
    Binary appended = Bytes({1});
    appended.AppendText("hi", -1);
    appended.AppendText("xyz", 2);
    EXPECT_EQ(Vec(appended), (std::vector<std::uint8_t>{1, 'h', 'i', 0, 'x', 'y'}));
}

TEST(BinaryTest, TextAtStopsAtTheFirstZeroAndRefusesRangesPastTheEnd) {
    const Binary b = Bytes({'a', 'b', 0, 'c', 'd'});
    EXPECT_EQ(b.TextAt(0, -1), "ab");
    EXPECT_EQ(b.TextAt(3, -1), "cd");
    EXPECT_EQ(b.TextAt(0, 5), "ab");
    EXPECT_EQ(b.TextAt(3, 2), "cd");
    // Position 5 equals the length and is still allowed, as an empty text; position 6 is past the
    // end and throws.
    EXPECT_EQ(b.TextAt(5, -1), "");
    // The fixed range 4 to 5 goes one byte past the end, and the call throws instead of shortening
    // it.
    EXPECT_THROW(b.TextAt(4, 2), std::logic_error);
    EXPECT_THROW(b.TextAt(-1, 1), std::logic_error);
    EXPECT_THROW(b.TextAt(6, -1), std::logic_error);
}

TEST(BinaryTest, TakeTextRemovesTheTerminatorWithAnOpenLength) {
    Binary b = Bytes({'a', 'b', 0, 'c', 'd'});
    EXPECT_EQ(b.TakeText(0, -1), "ab");
    EXPECT_EQ(Vec(b), (std::vector<std::uint8_t>{'c', 'd'}));
    EXPECT_EQ(b.TakeText(0, -1), "cd");  // no terminator left
    EXPECT_TRUE(b.IsEmpty());

    Binary fixed = Bytes({'x', 0, 'y', 'z'});
    // With a fixed length all three bytes go, including the y behind the zero, although the text
    // is just "x".
    EXPECT_EQ(fixed.TakeText(0, 3), "x");
    EXPECT_EQ(Vec(fixed), (std::vector<std::uint8_t>{'z'}));
    // The exception comes before anything is removed, so the remaining byte is still there.
    EXPECT_THROW(fixed.TakeText(0, 2), std::logic_error);
    EXPECT_EQ(fixed.Length(), 1);
}

TEST(BinaryTest, SearchAndSubRanges) {
    const Binary b = Bytes({1, 2, 3, 1, 2, 4});
    EXPECT_EQ(b.IndexOf(2), 1);
    EXPECT_EQ(b.LastIndexOf(2), 4);
    EXPECT_EQ(b.IndexOf(9), -1);
    EXPECT_EQ(Binary().IndexOf(0), -1);
    EXPECT_EQ(Binary().LastIndexOf(0), -1);
    // The pattern also starts to match at 0 and fails on its third byte; the search has to go on
    // from there to find it at 3.
    EXPECT_EQ(b.Find(Bytes({1, 2, 4})), 3);
    // The bytes 2 4 match at the end, but the buffer stops before the 5.
    EXPECT_EQ(b.Find(Bytes({2, 4, 5})), -1);
    EXPECT_EQ(b.Find(Bytes({4})), 5);
    EXPECT_EQ(b.Find(Binary(7)), -1);
    // An empty pattern counts as not found, not as a match at 0.
    EXPECT_EQ(b.Find(Binary()), -1);
    EXPECT_TRUE(b.Equals(Bytes({1, 2, 3, 1, 2, 4})));
    EXPECT_FALSE(b.Equals(Bytes({1, 2, 3, 1, 2})));

    const Binary four = Bytes({1, 2, 3, 4});
    EXPECT_EQ(Vec(four.Left(2)), (std::vector<std::uint8_t>{1, 2}));
    // Left and Mid shorten a count that is too large, and Mid gives an empty buffer for a start
    // past the end; none of these throws.
    EXPECT_EQ(Vec(four.Left(9)), Vec(four));
    EXPECT_EQ(Vec(four.Right(3)), (std::vector<std::uint8_t>{2, 3, 4}));
    EXPECT_TRUE(four.Right(-1).IsEmpty());
    EXPECT_TRUE(four.Mid(10, 2).IsEmpty());
    EXPECT_EQ(Vec(four.Mid(1, -1)), (std::vector<std::uint8_t>{2, 3, 4}));
    EXPECT_EQ(Vec(four.Mid(1, 100)), (std::vector<std::uint8_t>{2, 3, 4}));
    EXPECT_EQ(Vec(four.Mid(2, 1)), (std::vector<std::uint8_t>{3}));
}

TEST(BinaryTest, Overwrite) {
    Binary b = Bytes({1, 2, 3, 4});
    b.Overwrite(2, Bytes({8, 9}));
    EXPECT_EQ(Vec(b), (std::vector<std::uint8_t>{1, 2, 8, 9}));
    // The buffer is its own source here and must come through unchanged.
    b.Overwrite(0, b);
    EXPECT_EQ(Vec(b), (std::vector<std::uint8_t>{1, 2, 8, 9}));
}

TEST(BinaryTest, TextRenderings) {
    const Binary b = Bytes({0x01, 0xAB, 0x00});
    EXPECT_EQ(b.DottedDecimal(), "1.171.0");
    EXPECT_EQ(Binary().DottedDecimal(), "");
    // Two bytes per line, a blank after each byte. At a full line the separator replaces the
    // blank, even after the last byte, while a partial last line keeps its blank.
    EXPECT_EQ(b.HexDump(2, 1, "|"), "01 AB|00 ");
    EXPECT_EQ(Bytes({1, 2}).HexDump(2, 1, "|"), "01 02|");
    // The backslash itself is escaped as \5C, so it cannot be mistaken for the start of an escape.
    // A line width of 0 means no breaks.
    EXPECT_EQ(Bytes({'A', '\\', '\n'}).EscapedText(0, ""), "A\\5C\\0A");
    EXPECT_EQ(Bytes({'a', 0x7F, 'b', 'c'}).PrintableText(2, "-"), "a.-bc-");
    // A null separator acts like an empty one, so the break after two characters leaves no trace.
    EXPECT_EQ(Bytes({'a', 'b', 'c'}).EscapedText(2, nullptr), "abc");
}

}  // namespace

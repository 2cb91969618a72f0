#pragma once

#include <cstdint>
#include <memory>
#include <string>

// An owning array of exactly Length() bytes, with no spare capacity: every
// change of length makes a new array of the new size. Copies are deep.
//
// Positions and counts are signed 32-bit; a position is inside when
// 0 <= pos < Length(). Reads outside the buffer yield 0 and writes that do
// not fit change nothing. A result that would exceed 2^31 - 1 bytes throws
// std::length_error.
//
// The 16- and 32-bit value operations take littleEndian: true puts the low
// byte first, false the high byte.
class Binary {
public:
    Binary() = default;
    Binary(const Binary& other);
    Binary(Binary&& other) noexcept;
    // n zero bytes; empty when n < 1.
    explicit Binary(int n);
    // n bytes of value fill; empty when n < 1.
    Binary(std::uint8_t fill, int n);
    // A copy of n bytes from src; empty when n < 1 or src is null.
    Binary(const void* src, int n);
    // The same for characters; without it a char pointer and an int would
    // be ambiguous with the text constructor below.
    Binary(const char* src, int n) : Binary(static_cast<const void*>(src), n) {}
    // The bytes of a zero-terminated text; the terminating zero is kept as the
    // last byte unless withoutTerminator. A null text gives an empty buffer.
    Binary(const char* text, bool withoutTerminator);
    virtual ~Binary();

    Binary& operator=(const Binary& other);
    Binary& operator=(Binary&& other) noexcept;

    int Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    // Null when empty. Valid until the next change of length.
    const std::uint8_t* Data() const { return bytes_.get(); }
    std::uint8_t* Data() { return bytes_.get(); }

    std::uint8_t Get(int pos) const;
    void Set(int pos, std::uint8_t b);
    // n < 1 empties; growing appends zero bytes; shrinking keeps the front.
    void Resize(int n);

    Binary& Append(const Binary& other);
    Binary& AppendByte(std::uint8_t b);
    Binary operator+(std::uint8_t b) const;
    static Binary Concat(const Binary& a, const Binary& b);
    // a repeated n times; empty when n < 1.
    static Binary Repeat(const Binary& a, int n);
    void RepeatInPlace(int n);
    // Copies other over the bytes from pos when it fits wholly; else nothing.
    void Overwrite(int pos, const Binary& other);
    // Returns the byte at pos and removes it; 0 and no change when pos is
    // outside the buffer.
    std::uint8_t TakeByte(int pos);

    // 0 unless the whole value lies inside the buffer.
    std::uint16_t GetUInt16(int pos, bool littleEndian) const;
    std::uint32_t GetUInt32(int pos, bool littleEndian) const;
    // Nothing unless the whole value lies inside the buffer.
    void PutUInt16(int pos, std::uint16_t v, bool littleEndian);
    void PutUInt32(int pos, std::uint32_t v, bool littleEndian);
    void AppendUInt16(std::uint16_t v, bool littleEndian);
    void AppendUInt32(std::uint32_t v, bool littleEndian);
    // Read the value at pos and remove its bytes; 0 and no change unless the
    // whole value lies inside the buffer.
    std::uint16_t TakeUInt16(int pos, bool littleEndian);
    std::uint32_t TakeUInt32(int pos, bool littleEndian);

    // width < 0: t and one zero byte, only when they fit from pos.
    // width >= 0: exactly width bytes, t cut or filled with zero bytes, only
    // when width bytes fit from pos.
    void PutText(int pos, const std::string& t, int width);
    // Grows by width (size + 1 when width < 0) and puts t there as PutText.
    void AppendText(const std::string& t, int width);
    // n < 0: from pos up to the first zero byte or the end; n >= 0: the n
    // bytes from pos. Either way the text stops before its first zero byte.
    // Throws std::out_of_range (a logic error) when pos < 0, pos > Length()
    // or pos + n > Length().
    std::string TextAt(int pos, int n) const;
    // TextAt, then removes the range (with n < 0 also the terminating zero
    // byte when there is one). Throws as TextAt, removing nothing.
    std::string TakeText(int pos, int n);

    bool Equals(const Binary& other) const;
    // -1 when not found.
    int IndexOf(std::uint8_t b) const;
    int LastIndexOf(std::uint8_t b) const;
    // First position of pattern; -1 when none, or when pattern is empty or
    // longer than the buffer.
    int Find(const Binary& pattern) const;
    Binary Left(int n) const;
    Binary Right(int n) const;
    // pos is clamped into 0..Length(); n < 0, or n past the end, means up to
    // the end.
    Binary Mid(int pos, int n) const;

    // Renderings for logs. groupSize < 1 means no groups; a null separator is
    // the empty text. A separator follows every byte that completes a group,
    // the last one included.
    std::string PrintableText(int groupSize, const char* separator) const;
    std::string DottedDecimal() const;
    // Two upper-case hex digits a byte; gap spaces after every byte that does
    // not complete a group.
    std::string HexDump(int groupSize, int gap, const char* separator) const;
    // Printable bytes as themselves, the backslash and every other byte as a
    // backslash and two upper-case hex digits.
    std::string EscapedText(int groupSize, const char* separator) const;

private:
    // Replaces the array by one of newLength bytes holding the first
    // min(keep, newLength) bytes of the old one, the rest zero.
    void Reallocate(long long newLength, int keep);
    // Removes count bytes from pos. REQUIRES: the range lies inside.
    void Erase(int pos, int count);
    bool RangeInside(int pos, long long count) const;

    std::int32_t length_ = 0;
    std::unique_ptr<std::uint8_t[]> bytes_;  // exactly length_ bytes; null when empty
};

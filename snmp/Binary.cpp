/*
 * Builds, edits, searches and renders a byte buffer held as one length and one owned array, which
 * change together. Reallocate is the one place that creates an array; constructors, Resize, the
 * Append operations and Erase come to it, while moves hand an existing array over. Get, Set and
 * the integer operations ask RangeInside first and end quietly on a bad position, whereas TextAt
 * and TakeText throw. The Append operations for integers and text lengthen the buffer before they
 * call the matching Put operation, because a Put never grows it.
 */
#include "snmp/Binary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Held as long long so that sums of lengths can be compared with it before they are narrowed to
// the 32-bit length_.
constexpr long long kMaxLength = std::numeric_limits<std::int32_t>::max();

// Compares values directly, so the result does not depend on the locale as std::isprint would.
bool IsPrintable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

void AppendHex(std::string& out, std::uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    out += digits[b >> 4];
    out += digits[b & 0x0F];
}

// Adds the separator after every groupSize bytes of a rendering.
class Grouping {
public:
    // Keeps the separator pointer without copying its text, so the caller's string must outlive
    // this object.
    Grouping(int groupSize, const char* separator)
        : groupSize_(groupSize), separator_(separator != nullptr ? separator : "") {}

    // Call after each byte; true when it completed a group.
    bool AfterByte(std::string& out) {
        // With groupSize 2, the first byte raises count_ to 1 and returns false; the second
        // reaches 2, adds the separator and restarts the count.
        if (groupSize_ < 1 || ++count_ < groupSize_) return false;
        out += separator_;
        count_ = 0;
        return true;
    }

private:
    int groupSize_;
    const char* separator_;
    int count_ = 0;
};

}  // namespace

Binary::Binary(const Binary& other) : Binary(other.Data(), other.length_) {}

// Moving the pointer leaves the source without an array, so its length has to become 0 too;
// otherwise its next Get would pass RangeInside and read through null.
Binary::Binary(Binary&& other) noexcept : length_(other.length_), bytes_(std::move(other.bytes_)) {
    other.length_ = 0;
}

Binary::Binary(int n) { Reallocate(n, 0); }

Binary::Binary(std::uint8_t fill, int n) {
    Reallocate(n, 0);
    // Tests length_ rather than n, because Reallocate turns an n below 1 into an empty buffer with
    // a null array.
    if (length_ > 0) std::memset(bytes_.get(), fill, length_);
}

Binary::Binary(const void* src, int n) {
    if (src == nullptr) return;
    Reallocate(n, 0);
    if (length_ > 0) std::memcpy(bytes_.get(), src, length_);
}

Binary::Binary(const char* text, bool withoutTerminator) {
    if (text == nullptr) return;
    // strlen leaves out the terminator, so "ab" gives 3 bytes, or 2 with withoutTerminator.
    const long long n = static_cast<long long>(std::strlen(text)) + (withoutTerminator ? 0 : 1);
    Reallocate(n, 0);
    if (length_ > 0) std::memcpy(bytes_.get(), text, length_);
}

Binary::~Binary() = default;

Binary& Binary::operator=(const Binary& other) {
    if (this != &other) {
        // The copy is made before anything here changes, so a throw while copying leaves this
        // buffer as it was.
        Binary copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Binary& Binary::operator=(Binary&& other) noexcept {
    // A move onto itself must do nothing: the last step would otherwise zero this buffer's own
    // length.
    if (this != &other) {
        bytes_ = std::move(other.bytes_);
        length_ = other.length_;
        other.length_ = 0;
    }
    return *this;
}

// keep must not exceed the current length, because that many bytes are read from the old array. A
// throw from the length check or from new leaves the buffer unchanged. Callers pass their sums as
// long long, so 2147483647 + 1 arrives as 2147483648 and is refused instead of wrapping.
void Binary::Reallocate(long long newLength, int keep) {
    if (newLength > kMaxLength) throw std::length_error("Binary longer than 2^31 - 1 bytes");
    if (newLength < 1) {
        bytes_.reset();
        length_ = 0;
        return;
    }
    // The trailing parentheses zero the whole array; Resize relies on this when it grows.
    std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[newLength]());
    const long long kept = std::min<long long>(std::max(keep, 0), newLength);
    if (kept > 0) std::memcpy(fresh.get(), bytes_.get(), kept);
    bytes_ = std::move(fresh);
    length_ = static_cast<std::int32_t>(newLength);
}

bool Binary::RangeInside(int pos, long long count) const {
    // The sum is a long long, so a pos near the 32-bit maximum cannot wrap. With length 4, pos 2
    // accepts count 2 but not 3, and pos 4 accepts only the empty range.
    return pos >= 0 && count >= 0 && pos + count <= length_;
}

void Binary::Erase(int pos, int count) {
    if (count <= 0) return;
    // Mid makes a deep copy, needed because Reallocate releases the array the tail comes from.
    // Erasing 2 bytes at 1 from AA BB CC DD saves DD, shrinks to AA 00 and ends as AA DD.
    Binary rest = Mid(pos + count, -1);
    Reallocate(pos + static_cast<long long>(rest.length_), pos);
    if (rest.length_ > 0) std::memcpy(bytes_.get() + pos, rest.Data(), rest.length_);
}

std::uint8_t Binary::Get(int pos) const { return RangeInside(pos, 1) ? bytes_[pos] : 0; }

void Binary::Set(int pos, std::uint8_t b) {
    if (RangeInside(pos, 1)) bytes_[pos] = b;
}

void Binary::Resize(int n) {
    // An unchanged length keeps the array, so pointers from Data() stay valid.
    if (n != length_) Reallocate(n, length_);
}

Binary& Binary::Append(const Binary& other) {
    if (other.length_ == 0) return *this;
    const int oldLength = length_;
    // other may be *this: take its bytes before the array is replaced.
    Binary tail(other);
    // The added length is read from tail, since other.length_ changes in this call when other is
    // *this.
    Reallocate(static_cast<long long>(oldLength) + tail.length_, oldLength);
    std::memcpy(bytes_.get() + oldLength, tail.Data(), tail.length_);
    return *this;
}

// Copies the whole buffer for one byte, so a long run is cheaper to collect first and add with a
// single Append.
Binary& Binary::AppendByte(std::uint8_t b) {
    const int oldLength = length_;
    Reallocate(static_cast<long long>(oldLength) + 1, oldLength);
    bytes_[oldLength] = b;
    return *this;
}

Binary Binary::operator+(std::uint8_t b) const {
    Binary result(*this);
    result.AppendByte(b);
    return result;
}

Binary Binary::Concat(const Binary& a, const Binary& b) {
    Binary result(a);
    result.Append(b);
    return result;
}

Binary Binary::Repeat(const Binary& a, int n) {
    Binary result;
    if (n < 1 || a.length_ == 0) return result;
    // Widened before multiplying: 65536 bytes repeated 32768 times make 2^31, which is refused
    // rather than overflowing an int.
    result.Reallocate(static_cast<long long>(a.length_) * n, 0);
    for (int i = 0; i < n; ++i) {
        std::memcpy(result.bytes_.get() + static_cast<long long>(i) * a.length_, a.Data(),
                    a.length_);
    }
    return result;
}

void Binary::RepeatInPlace(int n) { *this = Repeat(*this, n); }

void Binary::Overwrite(int pos, const Binary& other) {
    if (!RangeInside(pos, other.length_) || other.length_ == 0) return;
    // other may be *this, which fits only at pos 0; memmove permits that overlap.
    std::memmove(bytes_.get() + pos, other.Data(), other.length_);
}

std::uint8_t Binary::TakeByte(int pos) {
    if (!RangeInside(pos, 1)) return 0;
    const std::uint8_t b = bytes_[pos];
    Erase(pos, 1);
    return b;
}

std::uint16_t Binary::GetUInt16(int pos, bool littleEndian) const {
    if (!RangeInside(pos, 2)) return 0;
    const std::uint16_t first = bytes_[pos];
    const std::uint16_t second = bytes_[pos + 1];
    // Bytes 12 34 give 0x3412 little-endian and 0x1234 big-endian.
    return littleEndian ? static_cast<std::uint16_t>(first | second << 8)
                        : static_cast<std::uint16_t>(first << 8 | second);
}

std::uint32_t Binary::GetUInt32(int pos, bool littleEndian) const {
    if (!RangeInside(pos, 4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Visits the most significant byte first in either order. Little-endian 78 56 34 12 is
        // read from pos + 3 down to pos, so v grows from 0x12 through 0x1234 to 0x12345678.
        const int at = littleEndian ? pos + 3 - i : pos + i;
        v = v << 8 | bytes_[at];
    }
    return v;
}

void Binary::PutUInt16(int pos, std::uint16_t v, bool littleEndian) {
    if (!RangeInside(pos, 2)) return;
    const std::uint8_t high = static_cast<std::uint8_t>(v >> 8);
    const std::uint8_t low = static_cast<std::uint8_t>(v);
    bytes_[pos] = littleEndian ? low : high;
    bytes_[pos + 1] = littleEndian ? high : low;
}

void Binary::PutUInt32(int pos, std::uint32_t v, bool littleEndian) {
    if (!RangeInside(pos, 4)) return;
    for (int i = 0; i < 4; ++i) {
        // Here i = 0 is the low byte, unlike in GetUInt32, so little-endian order runs upward from
        // pos.
        const int at = littleEndian ? pos + i : pos + 3 - i;
        bytes_[at] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void Binary::AppendUInt16(std::uint16_t v, bool littleEndian) {
    const int oldLength = length_;
    Reallocate(static_cast<long long>(oldLength) + 2, oldLength);
    PutUInt16(oldLength, v, littleEndian);
}

void Binary::AppendUInt32(std::uint32_t v, bool littleEndian) {
    const int oldLength = length_;
    Reallocate(static_cast<long long>(oldLength) + 4, oldLength);
    PutUInt32(oldLength, v, littleEndian);
}

std::uint16_t Binary::TakeUInt16(int pos, bool littleEndian) {
    // Tested here as well as in GetUInt16, because Erase needs a range inside the buffer and a
    // returned 0 may also be a real value.
    if (!RangeInside(pos, 2)) return 0;
    const std::uint16_t v = GetUInt16(pos, littleEndian);
    Erase(pos, 2);
    return v;
}

std::uint32_t Binary::TakeUInt32(int pos, bool littleEndian) {
    if (!RangeInside(pos, 4)) return 0;
    const std::uint32_t v = GetUInt32(pos, littleEndian);
    Erase(pos, 4);
    return v;
}

void Binary::PutText(int pos, const std::string& t, int width) {
    const long long size = static_cast<long long>(t.size());
    if (width < 0) {
        // The zero byte needs room too: "abc" takes 4 bytes from pos, and with only 3 left nothing
        // is written.
        if (!RangeInside(pos, size + 1)) return;
        if (size > 0) std::memcpy(bytes_.get() + pos, t.data(), size);
        bytes_[pos + size] = 0;
        return;
    }
    if (!RangeInside(pos, width) || width == 0) return;
    // For "abc", width 5 writes the text and two zero bytes, while width 2 writes "ab" with no
    // terminating zero.
    const long long copied = std::min<long long>(size, width);
    if (copied > 0) std::memcpy(bytes_.get() + pos, t.data(), copied);
    std::memset(bytes_.get() + pos + copied, 0, width - copied);
}

void Binary::AppendText(const std::string& t, int width) {
    const int oldLength = length_;
    // Must match the room PutText asks for; if it were smaller, PutText would write nothing and
    // leave only the zero bytes.
    const long long grow = width < 0 ? static_cast<long long>(t.size()) + 1 : width;
    Reallocate(oldLength + grow, oldLength);
    PutText(oldLength, t, width);
}

std::string Binary::TextAt(int pos, int n) const {
    if (pos < 0 || pos > length_ || (n >= 0 && !RangeInside(pos, n))) {
        throw std::out_of_range("Binary text range outside the buffer");
    }
    const std::uint8_t* begin = bytes_.get() + pos;
    const long long available = n < 0 ? length_ - pos : n;
    // Returns before memchr, since the array of an empty buffer is null.
    if (available == 0) return std::string();
    const void* zero = std::memchr(begin, 0, available);
    const long long size =
        zero != nullptr ? static_cast<const std::uint8_t*>(zero) - begin : available;
    return std::string(reinterpret_cast<const char*>(begin), size);
}

std::string Binary::TakeText(int pos, int n) {
    std::string text = TextAt(pos, n);
    int removed = n;
    if (n < 0) {
        const long long withZero = static_cast<long long>(text.size()) + 1;
        // The text ended at a zero byte or at the end of the buffer, so a byte that still fits
        // behind it is that zero. Bytes 61 62 00 63 from 0 lose three bytes; 61 62 alone lose two.
        removed = static_cast<int>(RangeInside(pos, withZero) ? withZero : text.size());
    }
    Erase(pos, removed);
    return text;
}

bool Binary::Equals(const Binary& other) const {
    return length_ == other.length_ &&
           (length_ == 0 || std::memcmp(bytes_.get(), other.Data(), length_) == 0);
}

int Binary::IndexOf(std::uint8_t b) const {
    for (int i = 0; i < length_; ++i) {
        if (bytes_[i] == b) return i;
    }
    return -1;
}

int Binary::LastIndexOf(std::uint8_t b) const {
    for (int i = length_ - 1; i >= 0; --i) {
        if (bytes_[i] == b) return i;
    }
    return -1;
}

int Binary::Find(const Binary& pattern) const {
    if (pattern.length_ == 0 || pattern.length_ > length_) return -1;
    for (int i = 0; i <= length_ - pattern.length_; ++i) {
        // Comparing the first byte spares a memcmp call at positions that cannot match.
        if (bytes_[i] == pattern.bytes_[0] &&
            std::memcmp(bytes_.get() + i, pattern.Data(), pattern.length_) == 0) {
            return i;
        }
    }
    return -1;
}

Binary Binary::Left(int n) const { return Binary(Data(), std::min(n, length_)); }

Binary Binary::Right(int n) const {
    const int count = std::min(n, length_);
    // Returns before the pointer arithmetic, where a negative count would point past the end.
    if (count < 1) return Binary();
    return Binary(Data() + (length_ - count), count);
}

Binary Binary::Mid(int pos, int n) const {
    const int start = std::clamp(pos, 0, length_);
    const int rest = length_ - start;
    // With length 5, pos 3 and n 9, rest is 2 and so is count; pos 9 is clamped to 5 and gives an
    // empty result.
    const int count = (n < 0 || n > rest) ? rest : n;
    if (count < 1) return Binary();
    return Binary(Data() + start, count);
}

std::string Binary::PrintableText(int groupSize, const char* separator) const {
    std::string out;
    Grouping grouping(groupSize, separator);
    for (int i = 0; i < length_; ++i) {
        out += IsPrintable(bytes_[i]) ? static_cast<char>(bytes_[i]) : '.';
        grouping.AfterByte(out);
    }
    return out;
}

std::string Binary::DottedDecimal() const {
    std::string out;
    for (int i = 0; i < length_; ++i) {
        if (i > 0) out += '.';
        out += std::to_string(bytes_[i]);
    }
    return out;
}

std::string Binary::HexDump(int groupSize, int gap, const char* separator) const {
    std::string out;
    Grouping grouping(groupSize, separator);
    for (int i = 0; i < length_; ++i) {
        AppendHex(out, bytes_[i]);
        // AfterByte runs first because it must count the byte even when gap is 0. Bytes 01 02 03
        // with groupSize 2, gap 1 and separator "|" give "01 02|03 " with a trailing space.
        if (!grouping.AfterByte(out) && gap > 0) out.append(gap, ' ');
    }
    return out;
}

std::string Binary::EscapedText(int groupSize, const char* separator) const {
    std::string out;
    Grouping grouping(groupSize, separator);
    for (int i = 0; i < length_; ++i) {
        const std::uint8_t b = bytes_[i];
        // The backslash is escaped as well, so that it can be told from the start of an escape:
        // bytes 41 5C 0A give A\5C\0A.
        if (IsPrintable(b) && b != '\\') {
            out += static_cast<char>(b);
        } else {
            out += '\\';
            AppendHex(out, b);
        }
        grouping.AfterByte(out);
    }
    return out;
}

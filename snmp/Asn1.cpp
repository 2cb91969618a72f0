#include "snmp/Asn1.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint8_t kConstructedBit = 0x20;
constexpr std::uint8_t kHighTagNumber = 0x1F;
constexpr std::uint8_t kLongLength = 0x80;
constexpr std::uint8_t kClassMask = 0xC0;
constexpr long long kMaxLength = std::numeric_limits<std::int32_t>::max();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The frame of one element within a byte range: where its content starts
// and ends, and where the element ends. Content and element end are clamped
// to the range, so a stated length never reaches outside the input.
struct Frame {
    std::uint8_t identifier = 0;
    bool indefinite = false;
    int contentBegin = 0;
    int contentEnd = 0;
    int end = 0;
};

// Reads the identifier and length octets at pos of data[0..size). False
// when they are not all there, or for the indefinite form of a primitive.
bool ReadHeader(const std::uint8_t* data, int size, int pos, Frame& frame, long long& length) {
    if (pos < 0 || pos >= size) return false;
    frame.identifier = data[pos++];
    if (pos >= size) return false;
    const std::uint8_t first = data[pos++];
    frame.indefinite = false;
    length = first;
    if (first == kLongLength) {
        if ((frame.identifier & kConstructedBit) == 0) return false;
        frame.indefinite = true;
        length = 0;
    } else if (first > kLongLength) {
        const int count = first & 0x7F;
        if (count > size - pos) return false;
        length = 0;
        for (int i = 0; i < count; ++i) {
            // A length beyond any input saturates instead of wrapping.
            length = std::min(length << 8 | data[pos + i], kMaxLength + 1);
        }
        pos += count;
    }
    frame.contentBegin = pos;
    return true;
}

// Where the end-of-contents octets of an indefinite element whose content
// starts at pos lie; size when they are missing. Nested indefinite elements
// are followed with a depth counter, not by recursion, so hostile nesting
// cannot exhaust the stack.
int FindEndOfContents(const std::uint8_t* data, int size, int pos) {
    long long depth = 1;
    while (pos < size) {
        if (pos + 1 < size && data[pos] == 0 && data[pos + 1] == 0) {
            if (--depth == 0) return pos;
            pos += 2;
            continue;
        }
        Frame inner;
        long long length = 0;
        if (!ReadHeader(data, size, pos, inner, length)) return size;
        if (inner.indefinite) {
            ++depth;
            pos = inner.contentBegin;
        } else {
            pos = static_cast<int>(std::min<long long>(inner.contentBegin + length, size));
        }
    }
    return size;
}

bool ReadFrame(const std::uint8_t* data, int size, int pos, Frame& frame) {
    long long length = 0;
    if (!ReadHeader(data, size, pos, frame, length)) return false;
    if (frame.indefinite) {
        frame.contentEnd = FindEndOfContents(data, size, frame.contentBegin);
        frame.end = std::min(frame.contentEnd + 2, size);
    } else {
        frame.contentEnd = static_cast<int>(std::min<long long>(frame.contentBegin + length, size));
        frame.end = frame.contentEnd;
    }
    return true;
}

void AppendBase128(Binary& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) out.AppendByte(groups[--count] | 0x80);
    out.AppendByte(groups[0]);
}

void AppendLength(Binary& out, int length, bool indefinite) {
    if (indefinite) {
        out.AppendByte(kLongLength);
        return;
    }
    if (length < 0x80) {
        out.AppendByte(static_cast<std::uint8_t>(length));
        return;
    }
    int count = 1;
    while (count < 4 && (static_cast<std::uint32_t>(length) >> (8 * count)) != 0) ++count;
    out.AppendByte(static_cast<std::uint8_t>(kLongLength | count));
    for (int i = count - 1; i >= 0; --i) {
        out.AppendByte(static_cast<std::uint8_t>(static_cast<std::uint32_t>(length) >> (8 * i)));
    }
}

// Reads a run of decimal digits at pos, wrapping in 32 bits as the arcs do.
std::uint32_t ReadNumber(const std::string& text, std::size_t& pos) {
    std::uint32_t value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
        ++pos;
    }
    return value;
}

}  // namespace

Asn1::Asn1(int tagNumber, int tagClass, int constructed)
    : tagClass_(static_cast<std::uint32_t>(tagClass) & kClassMask),
      constructed_(constructed != 0 ? 1 : 0),
      tagNumber_(static_cast<std::uint32_t>(tagNumber)) {}

Asn1::Asn1(const Binary& content, int tagNumber, int tagClass, int constructed)
    : Asn1(tagNumber, tagClass, constructed) {
    content_ = content;
}

Asn1::Asn1(const std::uint8_t* bytes, int n, int tagNumber, int tagClass)
    : Asn1(tagNumber, tagClass, kPrimitive) {
    SetBytes(bytes, n);
}

Asn1::Asn1(int value) : Asn1(kInteger, kUniversal, kPrimitive) { SetInt(value); }

Asn1::Asn1(const std::string& text, int tagNumber, int tagClass)
    : Asn1(tagNumber, tagClass, kPrimitive) {
    if (tagClass_ == kUniversal && tagNumber_ == kBitString) {
        SetBits(text);
    } else if (tagClass_ == kUniversal && tagNumber_ == kObjectIdentifier) {
        SetOid(text);
    } else if (tagClass_ == kApplication && tagNumber_ == kIpAddress) {
        SetIpAddress(text);
    } else {
        SetText(text);
    }
}

Asn1::Asn1(const char* text, int tagNumber, int tagClass)
    : Asn1(std::string(text != nullptr ? text : ""), tagNumber, tagClass) {}

Asn1::Asn1(const Binary& encoding) {
    Frame frame;
    if (!ReadFrame(encoding.Data(), encoding.Length(), 0, frame)) return;
    tagClass_ = frame.identifier & kClassMask;
    constructed_ = (frame.identifier & kConstructedBit) != 0 ? 1 : 0;
    tagNumber_ = frame.identifier & kHighTagNumber;
    indefinite_ = frame.indefinite;
    content_ = encoding.Mid(frame.contentBegin, frame.contentEnd - frame.contentBegin);
}

void Asn1::Clear() { *this = Asn1(); }

bool Asn1::IsEmptyElement() const {
    return tagClass_ == kUniversal && constructed_ == 0 && tagNumber_ == 0 && !indefinite_ &&
           content_.IsEmpty();
}

void Asn1::SetBytes(const std::uint8_t* bytes, int n) { content_ = Binary(bytes, n); }

void Asn1::SetText(const std::string& text) {
    content_ = Binary(text.data(), static_cast<int>(std::min(text.find('\0'), text.size())));
}

void Asn1::SetInt(int value) {
    int count = 4;
    if (value >= -128 && value <= 127) {
        count = 1;
    } else if ((value >> 8) >= -128 && (value >> 8) <= 127) {
        count = 2;
    } else if ((value >> 16) >= -128 && (value >> 16) <= 127) {
        count = 3;
    }
    Binary bytes(count);
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < count; ++i) {
        bytes.Set(i, static_cast<std::uint8_t>(bits >> (8 * (count - 1 - i))));
    }
    content_ = std::move(bytes);
}

void Asn1::SetOid(const std::string& dotted) {
    std::size_t pos = 0;
    const std::uint32_t x = ReadNumber(dotted, pos);
    if (pos < dotted.size()) ++pos;  // the first separator
    const std::uint32_t y = ReadNumber(dotted, pos);
    Binary bytes;
    bytes.AppendByte(static_cast<std::uint8_t>(40 * x + y));
    if (pos < dotted.size()) {
        ++pos;  // the separator that ends the second arc
        std::uint32_t arc = 0;
        for (; pos < dotted.size(); ++pos) {
            if (IsDigit(dotted[pos])) {
                arc = arc * 10 + static_cast<std::uint32_t>(dotted[pos] - '0');
            } else {
                AppendBase128(bytes, arc);
                arc = 0;
            }
        }
        AppendBase128(bytes, arc);
    }
    content_ = std::move(bytes);
}

void Asn1::SetBits(const std::string& bits) {
    Binary bytes(1);
    int used = 8;  // bits used in the last byte
    for (char c : bits) {
        if (static_cast<unsigned char>(c) <= 32) continue;
        if (used == 8) {
            bytes.AppendByte(0);
            used = 0;
        }
        if (c != '0') {
            const int last = bytes.Length() - 1;
            bytes.Set(last, static_cast<std::uint8_t>(bytes.Get(last) | (0x80 >> used)));
        }
        ++used;
    }
    bytes.Set(0, static_cast<std::uint8_t>(bytes.Length() > 1 ? 8 - used : 0));
    content_ = std::move(bytes);
}

void Asn1::SetIpAddress(const std::string& dotted) {
    Binary bytes(4);
    std::size_t pos = 0;
    for (int i = 0; i < 4 && pos < dotted.size(); ++i) {
        bytes.Set(i, static_cast<std::uint8_t>(ReadNumber(dotted, pos)));
        if (pos < dotted.size()) ++pos;  // one separator
    }
    content_ = std::move(bytes);
}

Binary Asn1::Encode() const {
    Binary out;
    const std::uint8_t identifier =
        static_cast<std::uint8_t>(tagClass_ | (constructed_ != 0 ? kConstructedBit : 0));
    if (tagNumber_ < kHighTagNumber) {
        out.AppendByte(static_cast<std::uint8_t>(identifier | tagNumber_));
    } else {
        out.AppendByte(identifier | kHighTagNumber);
        AppendBase128(out, tagNumber_);
    }
    AppendLength(out, content_.Length(), indefinite_);
    out.Append(content_);
    if (indefinite_) out.Append(Binary(2));
    return out;
}

int Asn1::IntValue() const {
    if (content_.IsEmpty()) return 0;
    std::uint32_t value = (content_.Get(0) & 0x80) != 0 ? 0xFFFFFFFFu : 0;
    for (int i = 0; i < content_.Length(); ++i) value = value << 8 | content_.Get(i);
    return static_cast<int>(value);
}

std::string Asn1::ContentText() const {
    if (content_.IsEmpty()) return std::string();
    return std::string(reinterpret_cast<const char*>(content_.Data()), content_.Length());
}

namespace {

// Steps over children of a content from its start. Each successful step
// moves to the stated end of one child (clamped to the content).
class ChildScan {
public:
    explicit ChildScan(const Binary& content) : content_(content) {}

    bool Step(Frame& frame) {
        if (!ReadFrame(content_.Data(), content_.Length(), pos_, frame)) return false;
        pos_ = frame.end;
        return true;
    }
    bool Step() {
        Frame frame;
        return Step(frame);
    }
    int Position() const { return pos_; }

private:
    const Binary& content_;
    int pos_ = 0;
};

}  // namespace

int Asn1::ChildCount() const {
    ChildScan scan(content_);
    int count = 0;
    while (scan.Step()) ++count;
    return count;
}

Asn1 Asn1::GetChild(int index) const {
    if (index < 0) return Asn1();
    ChildScan scan(content_);
    for (int i = 0; i < index; ++i) {
        if (!scan.Step()) return Asn1();
    }
    const int begin = scan.Position();
    Frame frame;
    if (!scan.Step(frame)) return Asn1();
    return Asn1(content_.Mid(begin, frame.end - begin));
}

namespace {

// The content with encoding spliced in before child index (appended when
// index < 0 or the scan ends first); returns the number of children stepped
// over.
int SpliceChild(Binary& content, const Binary& encoding, int index) {
    ChildScan scan(content);
    int stepped = 0;
    while ((index < 0 || stepped < index) && scan.Step()) ++stepped;
    const int at = index < 0 ? content.Length() : scan.Position();
    content = Binary::Concat(Binary::Concat(content.Left(at), encoding), content.Mid(at, -1));
    return stepped;
}

}  // namespace

int Asn1::InsertChild(const Asn1& child, int index) {
    if (child.IsEmptyElement()) return index;
    return SpliceChild(content_, child.Encode(), index);
}

int Asn1::RemoveChild(int index) {
    const int count = ChildCount();
    if (count == 0) return 0;
    if (index < 0 || index >= count) {
        // The last child goes, and with it whatever follows that no scan reads.
        ChildScan scan(content_);
        for (int i = 0; i < count - 1; ++i) scan.Step();
        content_.Resize(scan.Position());
        return count - 1;
    }
    ChildScan scan(content_);
    for (int i = 0; i < index; ++i) scan.Step();
    const int begin = scan.Position();
    scan.Step();
    content_ = Binary::Concat(content_.Left(begin), content_.Mid(scan.Position(), -1));
    return index;
}

bool Asn1::SwapChildren(int i, int j) {
    const int count = ChildCount();
    if (i < 0 || j < 0 || i >= count || j >= count || i == j) return false;
    const Binary first = GetChild(i).Encode();
    const Binary second = GetChild(j).Encode();
    // Spliced as encodings, so that a child that parses to the empty
    // element (00 00) is moved instead of lost.
    RemoveChild(i);
    SpliceChild(content_, second, i);
    RemoveChild(j);
    SpliceChild(content_, first, j);
    return true;
}

#pragma once

#include <cstdint>
#include <string>

#include "snmp/Binary.h"

// One element of the Basic Encoding Rules: a tag (class, constructed flag,
// number), its content and the identifier and length octets that frame it.
// A value type; copies are deep. There is no tree: a constructed element
// keeps its children as the concatenation of their encodings in its content,
// and the child operations scan that content from its start every time.
//
// The empty element (universal, primitive, tag 0, definite, no content) is
// what the default constructor makes, what a failed parse gives and what an
// out-of-range child access gives.
//
// Where this codec departs from X.690, on purpose:
// - the parser reads a one-byte identifier only: the low five bits 1F are
//   tag number 31 and the next byte is read as the length;
// - a content shorter than its stated length is taken as far as it goes,
//   and a child scan steps over the stated length whether or not it is there;
// - the first object-identifier octet is always one byte (40 X + Y mod 256).
// The indefinite length form is read for constructed elements only; its
// content is everything before the matching end-of-contents octets (or up
// to the end of the input when they are missing).
//
// Nothing here throws or reports errors of its own.
class Asn1 {
public:
    // Class bits as they stand in the identifier octet.
    static constexpr int kUniversal = 0x00;
    static constexpr int kApplication = 0x40;
    static constexpr int kContext = 0x80;
    static constexpr int kPrivate = 0xC0;

    // Universal tag numbers.
    static constexpr int kInteger = 2;
    static constexpr int kBitString = 3;
    static constexpr int kOctetString = 4;
    static constexpr int kNull = 5;
    static constexpr int kObjectIdentifier = 6;
    static constexpr int kSequence = 16;
    // Application tag numbers (SNMP).
    static constexpr int kIpAddress = 0;

    static constexpr int kPrimitive = 0;
    static constexpr int kConstructed = 1;

    Asn1() = default;
    Asn1(int tagNumber, int tagClass, int constructed);
    Asn1(const Binary& content, int tagNumber, int tagClass, int constructed);
    Asn1(const Asn1& other) = default;
    Asn1(Asn1&& other) noexcept = default;
    // A primitive element holding n bytes (none when bytes is null or n < 1).
    Asn1(const std::uint8_t* bytes, int n, int tagNumber, int tagClass);
    // A universal INTEGER (content as SetInt).
    explicit Asn1(int value);
    // A primitive element whose content is made from text by its tag:
    // BIT STRING by SetBits, OBJECT IDENTIFIER by SetOid, IpAddress by
    // SetIpAddress, any other by SetText.
    Asn1(const std::string& text, int tagNumber, int tagClass);
    Asn1(const char* text, int tagNumber, int tagClass);
    // Parses the element at the start of encoding; the empty element when
    // its identifier or length octets are not all there.
    explicit Asn1(const Binary& encoding);
    virtual ~Asn1() = default;

    Asn1& operator=(const Asn1& other) = default;
    Asn1& operator=(Asn1&& other) noexcept = default;
    void Clear();

    int GetTagClass() const { return static_cast<int>(tagClass_); }
    bool IsConstructed() const { return constructed_ != 0; }
    int GetTagNumber() const { return static_cast<int>(tagNumber_); }
    bool IsIndefinite() const { return indefinite_; }
    // Encode then writes the indefinite form (0x80, content, 00 00).
    void SetIndefinite(bool indefinite) { indefinite_ = indefinite; }
    bool IsEmptyElement() const;

    // Content setters; each replaces the whole content.
    void SetBytes(const std::uint8_t* bytes, int n);
    // The bytes of text up to its first zero byte.
    void SetText(const std::string& text);
    // Minimal two's complement, 1 to 4 bytes.
    void SetInt(int value);
    // Dotted arcs; any non-digit separates. Two separators in a row, or one
    // at the end, add an arc 0.
    void SetOid(const std::string& dotted);
    // One bit per character above 32 ('0' clear, any other set), after a
    // byte counting the spare low bits of the last byte.
    void SetBits(const std::string& bits);
    // Four numbers separated by single non-digits, each mod 256; missing
    // ones at the end are 0.
    void SetIpAddress(const std::string& dotted);

    // Identifier, length, content, and 00 00 when indefinite.
    Binary Encode() const;
    // The content as a signed big-endian integer (0 when empty; the last four
    // bytes when longer).
    int IntValue() const;
    // All content bytes, zero bytes included.
    std::string ContentText() const;
    Binary ContentBytes() const { return content_; }

    int ChildCount() const;
    // The empty element when index < 0 or index >= ChildCount().
    Asn1 GetChild(int index) const;
    // Splices the encoding of child in before child index (appends when
    // index < 0 or there are fewer children); returns the index it got.
    // The empty element changes nothing and index is returned.
    int InsertChild(const Asn1& child, int index);
    // Cuts child index out and returns index; an index out of range removes
    // the last child (and whatever unscannable bytes follow it) and returns
    // its index, 0 when there are no children.
    int RemoveChild(int index);
    // False when either index is out of range or i == j.
    bool SwapChildren(int i, int j);

    // Value texts for logs and displays, from the content octets alone.
    std::string BitsText() const;
    std::string OidText() const;
    // Each arc as one character (its low 8 bits), joined by ".".
    std::string OidCharText() const;
    // Arc index (0 and 1 from the first octet); -1 when there is none.
    int OidArc(int index) const;
    // The low byte of arcs first..last, 0xFF for a missing one.
    std::string OidArcBytes(int first, int last) const;
    std::string IpAddressText() const;
    std::string MacAddressText() const;
    // SNMPv2 DateAndTime of 8 or 11 bytes; empty for another length.
    std::string DateAndTimeText() const;
    // hrDeviceStatus, hrPrinterStatus and hrPrinterDetectedErrorState.
    std::string DeviceStatusText() const;
    std::string PrinterStatusText() const;
    std::string DetectedErrorStateText() const;

private:
    std::uint32_t tagClass_ = kUniversal;
    std::uint32_t constructed_ = 0;
    std::uint32_t tagNumber_ = 0;
    bool indefinite_ = false;
    Binary content_;
};

#include "support/String.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <stdexcept>

namespace {

constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;
// What the strict decoders throw for malformed UTF-8.
constexpr char kMalformedUtf8[] = "wstring_convert::from_bytes";

bool IsSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Appends the UTF-8 form of c; false (nothing appended) when c is no scalar value.
bool EncodeUtf8(std::uint32_t c, std::string& out) {
    if (IsSurrogate(c) || c > kMaxCodePoint) return false;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return true;
}

enum class Decoded { kCodePoint, kCutShort, kMalformed };

// Decodes one sequence at p (p < end). On kCodePoint, *len is its length.
// A lead byte followed by nothing but continuation bytes up to the end is
// cut short, whatever the second byte: overlong, surrogate and too-large
// forms are judged only on a whole sequence.
Decoded DecodeUtf8(const unsigned char* p, const unsigned char* end, std::uint32_t* cp,
                   std::size_t* len) {
    const unsigned char b = *p;
    std::size_t n;
    std::uint32_t c;
    std::uint32_t min;
    if (b < 0x80) {
        *cp = b;
        *len = 1;
        return Decoded::kCodePoint;
    } else if (b >= 0xC2 && b <= 0xDF) {
        n = 2, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, c = b & 0x07, min = 0x10000;
    } else {
        return Decoded::kMalformed;
    }
    const std::size_t avail = static_cast<std::size_t>(end - p);
    for (std::size_t i = 1; i < n; ++i) {
        if (i >= avail) return Decoded::kCutShort;
        if (!IsContinuation(p[i])) return Decoded::kMalformed;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || IsSurrogate(c) || c > kMaxCodePoint) return Decoded::kMalformed;
    *cp = c;
    *len = n;
    return Decoded::kCodePoint;
}

// Strict decode: false when malformed anywhere; a cut-short tail is dropped.
// With utf16 set, code points above U+FFFF become surrogate pairs.
bool DecodeAll(const char* first, const char* last, bool utf16, std::wstring& out) {
    auto p = reinterpret_cast<const unsigned char*>(first);
    auto end = reinterpret_cast<const unsigned char*>(last);
    while (p < end) {
        std::uint32_t c = 0;
        std::size_t len = 0;
        switch (DecodeUtf8(p, end, &c, &len)) {
            case Decoded::kMalformed:
                return false;
            case Decoded::kCutShort:
                return true;
            case Decoded::kCodePoint:
                break;
        }
        if (utf16 && c > 0xFFFF) {
            c -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (c >> 10));
            out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
        p += len;
    }
    return true;
}

const wchar_t* WideEnd(const wchar_t* first, const wchar_t* last) {
    return last != nullptr ? last : first + std::wcslen(first);
}

const char* NarrowEnd(const char* first, const char* last) {
    return last != nullptr ? last : first + std::strlen(first);
}

template <typename Text>
std::vector<Text> SplitAnyImpl(const Text& text, const Text& delimiters) {
    std::vector<Text> pieces;
    typename Text::size_type start = 0;
    for (;;) {
        const auto pos = text.find_first_of(delimiters, start);
        if (pos == Text::npos) break;
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

std::string Narrow(const wchar_t* first, const wchar_t* last, const std::string& replacement) {
    std::string out;
    if (first == nullptr || last == nullptr) return out;
    for (const wchar_t* p = first; p < last; ++p) {
        if (!EncodeUtf8(static_cast<std::uint32_t>(*p), out)) out += replacement;
    }
    return out;
}

std::string Narrow(const std::wstring& text, const std::string& replacement) {
    return Narrow(text.data(), text.data() + text.size(), replacement);
}

std::string Narrow(const std::string& text) { return text; }

std::wstring Widen(const char* first, const char* last, const std::wstring& replacement) {
    std::wstring out;
    if (first == nullptr || last == nullptr) return out;
    if (DecodeAll(first, last, false, out)) return out;
    out.clear();
    for (const char* p = first; p < last; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
        } else if (b < 0xC2 || b > 0xF4) {
            out += replacement;
        }
    }
    return out;
}

std::wstring Widen(const std::string& text, const std::wstring& replacement) {
    return Widen(text.data(), text.data() + text.size(), replacement);
}

std::string ReplaceInvalidUtf8(const std::string& text, const std::string& replacement) {
    std::string out;
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    auto end = p + text.size();
    while (p < end) {
        std::uint32_t c = 0;
        std::size_t len = 0;
        if (DecodeUtf8(p, end, &c, &len) == Decoded::kCodePoint) {
            out.append(reinterpret_cast<const char*>(p), len);
            p += len;
        } else {
            out += replacement;
            ++p;
        }
    }
    return out;
}

std::size_t StrictUtf8Length(const std::string& text) {
    const auto begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto end = begin + text.size();
    for (auto p = begin; p < end;) {
        std::uint32_t c = 0;
        std::size_t len = 0;
        switch (DecodeUtf8(p, end, &c, &len)) {
            case Decoded::kMalformed:
                throw std::range_error(kMalformedUtf8);
            case Decoded::kCutShort:
                return static_cast<std::size_t>(p - begin);
            case Decoded::kCodePoint:
                p += len;
                break;
        }
    }
    return text.size();
}

std::string UrlEncode(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0) break;
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

std::vector<std::string> SplitAny(const std::string& text, const std::string& delimiters) {
    return SplitAnyImpl(text, delimiters);
}

std::vector<std::wstring> SplitAny(const std::wstring& text, const std::wstring& delimiters) {
    return SplitAnyImpl(text, delimiters);
}

namespace zelko {

String& String::operator=(String&& other) noexcept {
    if (this != &other) {
        text_ = std::move(other.text_);
        other.text_.clear();
    }
    return *this;
}

String& String::operator=(const std::wstring& text) {
    text_ = text;
    return *this;
}

String& String::operator=(std::wstring&& text) noexcept {
    text_ = std::move(text);
    return *this;
}

String& String::operator=(const std::wstringstream& stream) {
    text_ = stream.str();
    return *this;
}

String& String::Assign(const wchar_t* first, const wchar_t* last) {
    if (first == nullptr) {
        text_.clear();
    } else {
        text_.assign(first, WideEnd(first, last));
    }
    return *this;
}

String& String::Assign(const std::string& utf8) {
    text_ = Widen(utf8, L"?");
    return *this;
}

String& String::Assign(const char* first, const char* last) {
    if (first == nullptr) {
        text_.clear();
    } else {
        text_ = Widen(first, NarrowEnd(first, last), L"?");
    }
    return *this;
}

std::string String::ToUtf8() const {
    std::string out;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(text_[i]);
        if (c >= 0xDC00 && c <= 0xDFFF) throw std::range_error("wstring_convert::to_bytes");
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text_.size()) break;  // a pair cut short ends the text
            const auto low = static_cast<std::uint32_t>(text_[i + 1]);
            if (low < 0xDC00 || low > 0xDFFF) throw std::range_error("wstring_convert::to_bytes");
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        if (!EncodeUtf8(c, out)) throw std::range_error("wstring_convert::to_bytes");
    }
    return out;
}

String String::FromUtf8(const std::string& utf8) {
    std::wstring out;
    if (!DecodeAll(utf8.data(), utf8.data() + utf8.size(), true, out)) {
        throw std::range_error(kMalformedUtf8);
    }
    return String(std::move(out));
}

String String::FromUrlEncoded(const std::string& encoded) {
    std::string bytes;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char ch = encoded[i];
        if (ch == '+') {
            bytes += ' ';
        } else if (ch == '%') {
            const std::string hex = encoded.substr(i + 1, 2);
            unsigned int value = 0;
            if (std::sscanf(hex.c_str(), "%x", &value) != 1) value = 0;
            bytes += static_cast<char>(value & 0xFF);
            i += hex.size();
        } else {
            bytes += ch;
        }
    }
    std::wstring out;
    if (!DecodeAll(bytes.data(), bytes.data() + bytes.size(), false, out)) {
        throw std::range_error(kMalformedUtf8);
    }
    return String(std::move(out));
}

std::string String::UrlEncode() const { return ::UrlEncode(ToUtf8()); }

int String::ToInt() const {
    try {
        return std::stoi(text_, nullptr, 10);
    } catch (...) {
        return 0;
    }
}

float String::ToFloat() const { return std::stof(text_); }

std::vector<String> String::Split(wchar_t delimiter) const {
    if (delimiter == L'"') throw std::invalid_argument("\" can't use Split");
    std::vector<String> pieces;
    for (auto& piece : SplitAnyImpl(text_, std::wstring(1, delimiter))) {
        if (!piece.empty()) pieces.emplace_back(std::move(piece));
    }
    return pieces;
}

std::ostream& operator<<(std::ostream& os, const String& s) { return os << Narrow(s.Text(), "?"); }

std::wostream& operator<<(std::wostream& os, const String& s) { return os << s.Text(); }

}  // namespace zelko

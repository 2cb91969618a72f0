#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace zelko {

// The text of everything that names something: printer names and
// identities, serial numbers, model names, registry keys, library keys and
// paths. One element holds one code point, except that FromUtf8 stores a
// code point above U+FFFF as a UTF-16 surrogate pair.
//
// The converting constructors and assignments never throw: what cannot be
// decoded becomes "?". ToUtf8 and FromUtf8 are strict and throw instead.
class String {
public:
    String() = default;
    String(const String&) = default;
    String(String&& other) noexcept : text_(std::move(other.text_)) { other.text_.clear(); }
    String(const std::wstring& text) : text_(text) {}
    String(std::wstring&& text) noexcept : text_(std::move(text)) {}
    String(const wchar_t* text) { Assign(text, nullptr); }
    String(const wchar_t* first, const wchar_t* last) { Assign(first, last); }
    String(const std::string& utf8) { Assign(utf8); }
    String(const char* utf8) { Assign(utf8, nullptr); }
    String(const char* first, const char* last) { Assign(first, last); }
    String(const std::wstringstream& stream) : text_(stream.str()) {}
    virtual ~String() = default;

    String& operator=(const String&) = default;
    String& operator=(String&& other) noexcept;
    String& operator=(const std::wstring& text);
    String& operator=(std::wstring&& text) noexcept;
    String& operator=(const wchar_t* text) { return Assign(text, nullptr); }
    String& operator=(const std::string& utf8) { return Assign(utf8); }
    String& operator=(const char* utf8) { return Assign(utf8, nullptr); }
    String& operator=(const std::wstringstream& stream);

    // A null first gives the empty text; a null last takes the
    // NUL-terminated text at first.
    String& Assign(const wchar_t* first, const wchar_t* last);
    // UTF-8 in; undecodable input is replaced as Widen does with "?".
    String& Assign(const std::string& utf8);
    String& Assign(const char* first, const char* last);

    // The text in UTF-8. Throws std::range_error("wstring_convert::to_bytes")
    // for a lone surrogate or an element above U+10FFFF.
    std::string ToUtf8() const;
    std::string ToString() const { return ToUtf8(); }
    std::string ToPathString() const { return ToUtf8(); }
    std::wstring ToWString() const { return text_; }
    const std::wstring& Text() const { return text_; }

    // Throws std::range_error("wstring_convert::from_bytes") for malformed
    // UTF-8; a sequence cut short at the end is dropped.
    static String FromUtf8(const std::string& utf8);
    // Percent-decodes ('+' is a space), then decodes UTF-8 strictly; throws
    // as FromUtf8 does.
    static String FromUrlEncoded(const std::string& encoded);
    static bool IsNullOrEmpty(const String* s) { return s == nullptr || s->text_.empty(); }

    std::string UrlEncode() const;
    // As std::stoi in base 10, but 0 when nothing can be read or the value
    // does not fit in an int. Never throws.
    int ToInt() const;
    // As std::stof; throws std::invalid_argument / std::out_of_range.
    float ToFloat() const;
    // Non-empty pieces between delimiters. The double quote is refused with
    // std::invalid_argument.
    std::vector<String> Split(wchar_t delimiter) const;

    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }
    wchar_t operator[](std::size_t i) const { return text_[i]; }

    friend bool operator==(const String& a, const String& b) { return a.text_ == b.text_; }
    friend bool operator!=(const String& a, const String& b) { return a.text_ != b.text_; }
    friend bool operator<(const String& a, const String& b) { return a.text_ < b.text_; }
    friend bool operator>(const String& a, const String& b) { return a.text_ > b.text_; }
    friend bool operator<=(const String& a, const String& b) { return a.text_ <= b.text_; }
    friend bool operator>=(const String& a, const String& b) { return a.text_ >= b.text_; }

private:
    std::wstring text_;
};

// Writes Narrow(text, "?").
std::ostream& operator<<(std::ostream& os, const String& s);
// Writes the wide text unchanged.
std::wostream& operator<<(std::wostream& os, const String& s);

}  // namespace zelko

// Wide to UTF-8; an element that cannot be encoded (a surrogate, a value
// above U+10FFFF) becomes the replacement. A null bound gives "".
std::string Narrow(const wchar_t* first, const wchar_t* last, const std::string& replacement);
std::string Narrow(const std::wstring& text, const std::string& replacement);
// Already UTF-8: the same bytes.
std::string Narrow(const std::string& text);

// UTF-8 to wide. When the range is malformed anywhere it is decoded byte by
// byte instead: ASCII stays, lead bytes vanish, other bytes become the
// replacement. A sequence cut short at the end is dropped. A null bound
// gives "".
std::wstring Widen(const char* first, const char* last, const std::wstring& replacement);
std::wstring Widen(const std::string& text, const std::wstring& replacement);

// UTF-8 to UTF-8: well-formed sequences stay, every other byte (a sequence
// cut short at the end included) becomes the replacement.
std::string ReplaceInvalidUtf8(const std::string& text, const std::string& replacement);

// The length of text without a sequence cut short at its end: the bytes
// that String::FromUtf8(text).ToUtf8() gives back, found without the wide
// copy. Throws std::range_error("wstring_convert::from_bytes") for malformed
// UTF-8, as String::FromUtf8 does.
std::size_t StrictUtf8Length(const std::string& text);

// Percent-encodes every byte but A-Z a-z 0-9 - . _ ~ (lower-case hex). A NUL
// byte ends the text.
std::string UrlEncode(const std::string& bytes);

// Cuts at every delimiter character; empty pieces before a delimiter are
// kept, an empty rest after the last one is not.
std::vector<std::string> SplitAny(const std::string& text, const std::string& delimiters);
std::vector<std::wstring> SplitAny(const std::wstring& text, const std::wstring& delimiters);

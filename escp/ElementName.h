#pragma once

#include <cstddef>

namespace ESCP {

// The name of a named element. Elements keep only the pointer, so a name is
// made from a string literal (or another array of static storage) and
// nothing else: a pointer or a std::string does not convert, and a
// modifiable char array is refused.
class ElementName {
public:
    template <std::size_t N>
    constexpr ElementName(const char (&text)[N]) : text_(text) {}
    template <std::size_t N>
    ElementName(char (&text)[N]) = delete;

    constexpr const char* c_str() const { return text_; }

private:
    const char* text_;
};

}  // namespace ESCP

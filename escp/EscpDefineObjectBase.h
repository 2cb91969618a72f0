#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "escp/EscpArray.h"
#include "escp/EscpCommand.h"
#include "escp/EscpLength.h"
#include "escp/EscpValueElementBase.h"
#include "support/ImplementationError.h"

namespace ESCP {

// One element of a define, of exactly one of five kinds: a literal byte, a
// literal byte string, a named byte, a named array, a length field. The
// kinds are told apart exactly: a length field is never taken for an array.
using EscpElement = std::variant<unsigned char, std::vector<unsigned char>,
                                 EscpValueElementBase<unsigned char>, EscpArray, EscpLength>;

// The element class that GetObj<V> and SetObj<V> look for.
template <typename V>
struct EscpElementOf;
template <>
struct EscpElementOf<unsigned char> {
    using type = EscpValueElementBase<unsigned char>;
    using value = unsigned char;
};
template <>
struct EscpElementOf<std::vector<unsigned char>> {
    using type = EscpArray;
    using value = std::vector<unsigned char>;
};
template <>
struct EscpElementOf<EscpArray> {
    using type = EscpArray;
    using value = std::vector<unsigned char>;
};
template <>
struct EscpElementOf<EscpLength> {
    using type = EscpLength;
    using value = std::vector<unsigned char>;
};

// A printer command, or one reply the printer may give, as an ordered list
// of elements (byte order) with a name index and a flags word that every
// command built from it carries. Named elements are found by name; their
// names must be distinct within one define.
//
// Define errors throw zelko::implementation_error and are never logged
// here. A define belongs to one operation on one thread.
class EscpDefineObjectBase {
public:
    using Bytes = std::vector<unsigned char>;

    EscpDefineObjectBase(const EscpDefineObjectBase&) = default;
    EscpDefineObjectBase(EscpDefineObjectBase&&) = default;
    EscpDefineObjectBase& operator=(const EscpDefineObjectBase&) = default;
    EscpDefineObjectBase& operator=(EscpDefineObjectBase&&) = default;
    virtual ~EscpDefineObjectBase() = default;

    virtual std::size_t TotalSize() const;
    virtual const std::uint64_t& GetFlags() const { return flags; }
    // Writes into every length field the number of bytes of all elements
    // after it, least significant byte first, and returns the total size.
    // A count that does not fit its field's width throws
    // "Printer command length overflow" (function "FillLengths").
    virtual std::size_t FillLengths();
    // Fills the length fields (when there are any) and returns the bytes
    // with the given type and the define's flags. Throws as FillLengths.
    virtual EscpCommand BuildCommand(CommandType type);
    virtual Bytes Serialize() const;
    // The most bytes the element named elementName may hold for the define
    // to build: every length field before it must still hold its count,
    // the other elements as they are now. SIZE_MAX when no length field
    // counts it. Throws as GetAnyObj when no element has the name.
    std::size_t RoomFor(const char* elementName) const;

    // Appends each argument as one element, first to last: a C string as a
    // literal byte string without its NUL, an integer or character as a
    // literal byte (its low 8 bits), a named element as itself. A name
    // already present throws "Printer command define error" (function
    // "Init"); the clashing element has been appended by then.
    template <typename... Args>
    void Init(Args&&... args) {
        (AppendArgument(std::forward<Args>(args)), ...);
    }

    void AppendElement(unsigned char literal);
    void AppendElement(Bytes literal);
    void AppendElement(EscpValueElementBase<unsigned char> element);
    void AppendElement(EscpArray element);
    void AppendElement(EscpLength element);
    // Returns false (and changes nothing) when the name is already taken.
    bool RegisterElementName(const char* elementName, std::size_t position);

    // The element of that name. Throws "Parameter not found" (function
    // "GetAnyObj") when there is none.
    EscpElement& GetAnyObj(const char* elementName);
    const EscpElement& GetAnyObj(const char* elementName) const;
    // Whether an element has that name.
    bool HasObj(const char* elementName) const { return nameIndex.count(elementName) != 0; }

    // The value under key's name, from an element of key's exact class:
    // GetObj<unsigned char>(named byte) gives the byte,
    // GetObj<std::vector<unsigned char>>(array) a copy of the bytes,
    // GetObj<EscpArray>(array) the element itself. Only key's name is used.
    // Throws as GetAnyObj for an absent name, and "Parameter not found"
    // (function "GetObj") for an element of another kind.
    template <typename V>
    decltype(auto) GetObj(const typename EscpElementOf<V>::type& key) {
        auto& element = FindExactly<typename EscpElementOf<V>::type>(key.GetName());
        if constexpr (std::is_same_v<V, typename EscpElementOf<V>::type>) {
            return static_cast<decltype(element)>(element);
        } else {
            return V(element.GetValue());
        }
    }
    template <typename V>
    decltype(auto) GetObj(const typename EscpElementOf<V>::type& key) const {
        const auto& element = FindExactly<typename EscpElementOf<V>::type>(key.GetName());
        if constexpr (std::is_same_v<V, typename EscpElementOf<V>::type>) {
            return static_cast<decltype(element)>(element);
        } else {
            return V(element.GetValue());
        }
    }

    // Sets the element under key's name: SetObj<unsigned char>(named byte,
    // byte), SetObj<EscpArray>(array, bytes), SetObj<EscpLength>(length,
    // bytes), arrays by their size rule. An absent name changes nothing; an
    // element of another kind throws std::bad_variant_access. A length
    // field's value is overwritten by the next build.
    template <typename E>
    void SetObj(const typename EscpElementOf<E>::type& key,
                typename EscpElementOf<E>::value newValue) {
        auto found = nameIndex.find(key.GetName());
        if (found == nameIndex.end()) return;
        std::get<typename EscpElementOf<E>::type>(elements[found->second])
            .SetValue(std::move(newValue));
    }

    // Matches the element at `index` against the reply from `position` up to
    // `end`. Returns the number of reply bytes consumed, or nothing when the
    // element does not match (a counted array with a zero count matches
    // consuming none; no reply byte left, or no element at index, is no
    // match). Captures into named elements. An
    // uncounted variable array followed by a literal and a length field
    // consume the next element too and advance index onto it. Throws
    // "Printer command define error" (function "ParseElement") for a define
    // the reply cannot be matched with.
    std::optional<std::size_t> ParseElement(const unsigned char* position, const unsigned char* end,
                                            std::size_t& index);

    // Whether a reply that ran out before element `index` still fits: only
    // when every element left is a literal or a counted array whose count
    // is zero (which is then emptied). Throws as ParseElement.
    bool AcceptsEndOfReply(std::size_t index);

    const std::vector<EscpElement>& GetElements() const { return elements; }

protected:
    template <typename... Args>
    explicit EscpDefineObjectBase(std::uint64_t defineFlags, Args&&... args) : flags(defineFlags) {
        elements.reserve(sizeof...(Args));
        Init(std::forward<Args>(args)...);
    }

private:
    void AppendArgument(const char* text);
    template <typename I,
              std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    void AppendArgument(I literal) {
        AppendElement(static_cast<unsigned char>(literal));
    }
    void AppendArgument(const EscpValueElementBase<unsigned char>& element);
    void AppendArgument(const EscpArray& element);
    void AppendArgument(EscpArray&& element);
    void AppendArgument(const EscpLength& element);
    void AppendArgument(EscpLength&& element);
    void RegisterLast(const char* elementName);

    template <typename E>
    const E& FindExactly(const char* elementName) const {
        const E* element = std::get_if<E>(&GetAnyObj(elementName));
        if (element == nullptr) {
            throw zelko::implementation_error("Parameter not found", "GetObj", __LINE__);
        }
        return *element;
    }
    template <typename E>
    E& FindExactly(const char* elementName) {
        return const_cast<E&>(std::as_const(*this).template FindExactly<E>(elementName));
    }

    std::optional<std::size_t> CountOf(const EscpArray& array, std::size_t arrayIndex) const;
    std::optional<std::size_t> ParseVariableArray(EscpArray& array, const unsigned char* position,
                                                  const unsigned char* end, std::size_t& index);
    std::optional<std::size_t> ParseLength(EscpLength& length, const unsigned char* position,
                                           const unsigned char* end, std::size_t& index);

    std::vector<EscpElement> elements;
    std::unordered_map<std::string, std::size_t> nameIndex;
    std::uint64_t flags;
};

// Bytes one element contributes to a command.
std::size_t ElementSize(const EscpElement& element);

// The largest count a length field of width bytes holds.
std::size_t LargestCount(std::size_t width);

}  // namespace ESCP

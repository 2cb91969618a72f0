// Reply matching: a forward walk over the reply bytes and a reply form's
// elements at once, without backtracking.
#include <algorithm>

#include "escp/EscpDefineObjectBase.h"
#include "escp/ReplyDefine.h"

namespace ESCP {

namespace {

// Merges the lambdas below into one visitor. EscpLength derives from EscpArray, so a length field
// reaches its own handler only because a lambda taking exactly EscpLength is the better overload;
// without it the array handler would accept it.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

[[noreturn]] void ThrowDefineError(int line) {
    throw zelko::implementation_error("Printer command define error", "ParseElement", line);
}

// The little-endian number of the bytes, or nothing when it does not fit.
std::optional<std::size_t> LittleEndianCount(const std::vector<unsigned char>& bytes) {
    // The first byte is the lowest: 2C 01 gives 0x2C + 0x01 * 256 = 300. No bytes at all give 0.
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i >= sizeof(std::size_t)) {
            // Bytes beyond the width of size_t may only be zero padding. They must not reach the
            // shift below, which is undefined once it is as wide as the type.
            if (bytes[i] != 0) return std::nullopt;
            continue;
        }
        count |= static_cast<std::size_t>(bytes[i]) << (8 * i);
    }
    return count;
}

}  // namespace

std::optional<std::size_t> EscpDefineObjectBase::ParseElement(const unsigned char* position,
                                                              const unsigned char* end,
                                                              std::size_t& index) {
    // Guarantees at least one reply byte, which the literal and named byte cases read without a
    // further check.
    if (position >= end || index >= elements.size()) return std::nullopt;
    const std::size_t remaining = static_cast<std::size_t>(end - position);
    using Result = std::optional<std::size_t>;
    return std::visit(
        Overloaded{
            [&](unsigned char literal) -> Result {
                if (*position != literal) return std::nullopt;
                return 1;
            },
            [&](const Bytes& literal) -> Result {
                // An empty literal is a mismatch; the size test must precede std::equal, which
                // would otherwise read past the end of the reply.
                if (literal.empty() || remaining < literal.size()) return std::nullopt;
                if (!std::equal(literal.begin(), literal.end(), position)) return std::nullopt;
                return literal.size();
            },
            [&](EscpValueElementBase<unsigned char>& named) -> Result {
                const unsigned char captured = *position;
                named.SetValue(captured);
                return 1;
            },
            [&](EscpArray& array) -> Result {
                if (!array.IsFixedSize()) return ParseVariableArray(array, position, end, index);
                const std::size_t size = array.GetFixedSize();
                if (remaining < size) return std::nullopt;
                array.SetValue(Bytes(position, position + size));
                return size;
            },
            [&](EscpLength& length) -> Result { return ParseLength(length, position, end, index); },
        },
        elements[index]);
}

std::optional<std::size_t> EscpDefineObjectBase::ParseVariableArray(EscpArray& array,
                                                                    const unsigned char* position,
                                                                    const unsigned char* end,
                                                                    std::size_t& index) {
    const std::size_t remaining = static_cast<std::size_t>(end - position);
    if (array.IsCounted()) {
        const std::optional<std::size_t> count = CountOf(array, index);
        // A count of zero returns a present 0, which the caller tells apart from the empty
        // optional that means no match.
        if (!count || *count > remaining) return std::nullopt;
        array.SetValue(Bytes(position, position + *count));
        return *count;
    }
    if (index + 1 == elements.size()) {
        array.SetValue(Bytes(position, end));
        return remaining;
    }
    const EscpElement& next = elements[index + 1];
    const unsigned char* literal = nullptr;
    std::size_t literalSize = 0;
    if (const unsigned char* byte = std::get_if<unsigned char>(&next)) {
        literal = byte;
        literalSize = 1;
    } else if (const Bytes* text = std::get_if<Bytes>(&next)) {
        literal = text->data();
        literalSize = text->size();
    } else {
        ThrowDefineError(__LINE__);
    }
    // std::search finds an empty pattern at once, which would end the array before its first byte.
    if (literalSize == 0) return std::nullopt;
    // Steps onto the delimiter, whose bytes are part of the returned size on a hit; the increment
    // in ReplyDefine::Parse then moves past it.
    ++index;
    // The first occurrence ends the array, so the data cannot contain the delimiter. For "OK;\f"
    // with the delimiter ";\f" the array gets "OK" and 2 + 2 = 4 bytes are consumed.
    const unsigned char* found = std::search(position, end, literal, literal + literalSize);
    if (found == end) {
        // The literal is passed over: a reply may lack its final terminator.
        array.SetValue(Bytes(position, end));
        return remaining;
    }
    array.SetValue(Bytes(position, found));
    return static_cast<std::size_t>(found - position) + literalSize;
}

std::optional<std::size_t> EscpDefineObjectBase::ParseLength(EscpLength& length,
                                                             const unsigned char* position,
                                                             const unsigned char* end,
                                                             std::size_t& index) {
    const std::size_t width = length.GetFixedSize();
    if (width == 0) ThrowDefineError(__LINE__);
    const std::size_t remaining = static_cast<std::size_t>(end - position);
    if (remaining < width) return std::nullopt;
    length.SetValue(Bytes(position, position + width));
    // get_if matches the exact alternative, so a second length field directly after this one gives
    // null and counts as a define error.
    EscpArray* array =
        index + 1 < elements.size() ? std::get_if<EscpArray>(&elements[index + 1]) : nullptr;
    if (array == nullptr) ThrowDefineError(__LINE__);
    const std::optional<std::size_t> count = LittleEndianCount(length.GetValue());
    // The width was checked against remaining above, so the subtraction cannot wrap, while adding
    // a huge count to the width could. With width 2, the bytes 03 00 and three data bytes, 3 <= 5
    // - 2 holds and 5 bytes are consumed.
    if (!count || *count > remaining - width) return std::nullopt;
    array->SetValue(Bytes(position + width, position + width + *count));
    ++index;
    return width + *count;
}

std::optional<std::size_t> EscpDefineObjectBase::CountOf(const EscpArray& array,
                                                         std::size_t arrayIndex) const {
    Bytes countBytes;
    // The sources' bytes are joined in list order, so the low byte must be listed first: 05 then
    // 01 gives 0x0105 = 261. Null entries are skipped.
    for (const char* source : array.GetCountSources()) {
        if (source == nullptr) continue;
        auto found = nameIndex.find(source);
        // A count must come before its array, or it would be stale.
        if (found == nameIndex.end() || found->second >= arrayIndex) ThrowDefineError(__LINE__);
        const EscpElement& field = elements[found->second];
        if (const auto* byte = std::get_if<EscpValueElementBase<unsigned char>>(&field)) {
            countBytes.push_back(byte->GetValue());
        } else if (const auto* fixed = std::get_if<EscpArray>(&field);
                   fixed != nullptr && fixed->IsFixedSize()) {
            countBytes.insert(countBytes.end(), fixed->GetValue().begin(), fixed->GetValue().end());
        } else {
            ThrowDefineError(__LINE__);
        }
    }
    return LittleEndianCount(countBytes);
}

bool EscpDefineObjectBase::AcceptsEndOfReply(std::size_t index) {
    for (; index < elements.size(); ++index) {
        EscpElement& element = elements[index];
        if (std::holds_alternative<unsigned char>(element) ||
            std::holds_alternative<Bytes>(element))
            continue;
        EscpArray* array = std::get_if<EscpArray>(&element);
        // An empty optional never equals 0, so a count too large for size_t is refused here too. A
        // named byte left unread returns false before any array that it counts is reached, so its
        // old value is not used.
        if (array != nullptr && array->IsCounted() && CountOf(*array, index) == std::size_t{0}) {
            array->SetValue(Bytes());
            continue;
        }
        return false;
    }
    return true;
}

bool ReplyDefine::Parse(const Bytes& reply) {
    if (reply.empty()) return false;
    const unsigned char* position = reply.data();
    const unsigned char* const end = position + reply.size();
    const std::size_t count = GetElements().size();
    std::size_t index = 0;
    // Each pass advances index even when nothing was consumed, as for an array with a zero count,
    // so the walk ends.
    while (index < count && position < end) {
        const std::optional<std::size_t> consumed = ParseElement(position, end, index);
        if (!consumed) return false;
        position += *consumed;
        ++index;
    }
    // Elements can be left over only when the reply bytes ran out, because the loop stops on one
    // of the two conditions.
    if (index < count) return AcceptsEndOfReply(index);
    return !wholeReplyOnly || position == end;
}

}  // namespace ESCP

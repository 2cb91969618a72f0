/*
 * Holds a printer command as an ordered row of elements, literal bytes and named fields, and turns
 * it into the bytes to send. Arguments are appended one by one, and a named one is also entered in
 * nameIndex by its position, through which it is later looked up. Building first works out the
 * length elements from what follows them, then copies the elements out in order. Serialize does no
 * counting itself, so the lengths must be filled before it runs.
 */
#include "escp/EscpDefineObjectBase.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ESCP {

namespace {

// Merges several lambdas into one overload set, so that std::visit picks the body by the type an
// element holds.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

// The highest count that fits in width bytes: 255 for 1, 65535 for 2, 0 for 0. The early return is
// needed because shifting by the full width of size_t is undefined.
std::size_t LargestCount(std::size_t width) {
    if (width >= sizeof(std::size_t)) return std::numeric_limits<std::size_t>::max();
    return (std::size_t{1} << (8 * width)) - 1;
}

std::size_t ElementSize(const EscpElement& element) {
    return std::visit(Overloaded{
                          [](unsigned char) -> std::size_t { return 1; },
                          [](const std::vector<unsigned char>& literal) { return literal.size(); },
                          [](const auto& named) { return named.Size(); },
                      },
                      element);
}

std::size_t EscpDefineObjectBase::TotalSize() const {
    std::size_t total = 0;
    for (const EscpElement& element : elements) total += ElementSize(element);
    return total;
}

// Walks from the back, so that at each length total is the byte count of what follows it. With a
// 2-byte length, a 1-byte length and 5 data bytes, the inner length gets 5, the outer 6, and 8 is
// returned. On overflow it throws, with the lengths nearer the end already rewritten.
std::size_t EscpDefineObjectBase::FillLengths() {
    std::size_t total = 0;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        EscpLength* length = std::get_if<EscpLength>(&*it);
        if (length == nullptr) {
            total += ElementSize(*it);
            continue;
        }
        const std::size_t width = length->Size();
        if (total > LargestCount(width)) {
            throw zelko::implementation_error("Printer command length overflow", "FillLengths",
                                              __LINE__);
        }
        Bytes count(width, 0);
        // Low byte first: a total of 300 in two bytes becomes 2C 01. Bytes beyond the size of
        // size_t stay zero, as shifting that far is undefined.
        for (std::size_t i = 0; i < width && i < sizeof(std::size_t); ++i) {
            count[i] = static_cast<unsigned char>(total >> (8 * i));
        }
        length->SetValue(std::move(count));
        // Added after the count is stored: a length leaves out its own bytes, but lengths before
        // it count them.
        total += width;
    }
    return total;
}

// The most bytes the named field may hold before a length in front of it overflows in FillLengths.
// With one 2-byte length in front and 3 bytes behind the field, that is 65535 - 3 = 65532. Without
// a length in front there is no limit but size_t's.
std::size_t EscpDefineObjectBase::RoomFor(const char* elementName) const {
    GetAnyObj(elementName);  // throws for an absent name
    const std::size_t position = nameIndex.find(elementName)->second;
    std::size_t room = std::numeric_limits<std::size_t>::max();
    // after: the bytes of the elements after the one looked at, the field
    // itself left out once the walk has passed it.
    std::size_t after = 0;
    for (std::size_t i = elements.size(); i-- > 0;) {
        const EscpLength* length = std::get_if<EscpLength>(&elements[i]);
        if (length != nullptr && i < position) {
            const std::size_t largest = LargestCount(length->Size());
            // The tightest length decides. The test keeps the unsigned subtraction from wrapping
            // round to a huge room.
            room = std::min(room, after > largest ? 0 : largest - after);
        }
        if (i != position) after += ElementSize(elements[i]);
    }
    return room;
}

EscpCommand EscpDefineObjectBase::BuildCommand(CommandType type) {
    for (const EscpElement& element : elements) {
        if (std::holds_alternative<EscpLength>(element)) {
            // One call fills all the lengths, hence the break. It runs on each build, so fields
            // changed since the last one are counted afresh.
            FillLengths();
            break;
        }
    }
    EscpCommand command;
    command.bytes = Serialize();
    command.type = type;
    command.flags = flags;
    return command;
}

EscpDefineObjectBase::Bytes EscpDefineObjectBase::Serialize() const {
    Bytes bytes;
    bytes.reserve(TotalSize());
    for (const EscpElement& element : elements) {
        std::visit(Overloaded{
                       [&bytes](unsigned char literal) { bytes.push_back(literal); },
                       [&bytes](const std::vector<unsigned char>& literal) {
                           bytes.insert(bytes.end(), literal.begin(), literal.end());
                       },
                       [&bytes](const EscpValueElementBase<unsigned char>& named) {
                           bytes.push_back(named.GetValue());
                       },
                       [&bytes](const EscpArray& array) {
                           const Bytes& value = array.GetValue();
                           bytes.insert(bytes.end(), value.begin(), value.end());
                       },
                   },
                   element);
    }
    return bytes;
}

void EscpDefineObjectBase::AppendElement(unsigned char literal) { elements.emplace_back(literal); }

void EscpDefineObjectBase::AppendElement(Bytes literal) {
    elements.emplace_back(std::in_place_type<Bytes>, std::move(literal));
}

void EscpDefineObjectBase::AppendElement(EscpValueElementBase<unsigned char> element) {
    elements.emplace_back(std::in_place_type<EscpValueElementBase<unsigned char>>,
                          std::move(element));
}

void EscpDefineObjectBase::AppendElement(EscpArray element) {
    elements.emplace_back(std::in_place_type<EscpArray>, std::move(element));
}

void EscpDefineObjectBase::AppendElement(EscpLength element) {
    elements.emplace_back(std::in_place_type<EscpLength>, std::move(element));
}

// Returns false for a name already present, whose first position is kept.
bool EscpDefineObjectBase::RegisterElementName(const char* elementName, std::size_t position) {
    return nameIndex.emplace(elementName, position).second;
}

EscpElement& EscpDefineObjectBase::GetAnyObj(const char* elementName) {
    // Casting const away is sound here, since this overload is called on a non-const object.
    return const_cast<EscpElement&>(std::as_const(*this).GetAnyObj(elementName));
}

const EscpElement& EscpDefineObjectBase::GetAnyObj(const char* elementName) const {
    auto found = nameIndex.find(elementName);
    if (found == nameIndex.end()) {
        throw zelko::implementation_error("Parameter not found", "GetAnyObj", __LINE__);
    }
    return elements[found->second];
}

void EscpDefineObjectBase::AppendArgument(const char* text) {
    if (text == nullptr) {
        throw zelko::implementation_error("Printer command define error", "Init", __LINE__);
    }
    // Copies up to the terminating zero, which is not stored; a zero byte therefore cannot be
    // passed inside a text.
    AppendElement(Bytes(text, text + std::strlen(text)));
}

void EscpDefineObjectBase::AppendArgument(const EscpValueElementBase<unsigned char>& element) {
    AppendElement(element);
    RegisterLast(element.GetName());
}

void EscpDefineObjectBase::AppendArgument(const EscpArray& element) {
    AppendElement(element);
    RegisterLast(element.GetName());
}

void EscpDefineObjectBase::AppendArgument(EscpArray&& element) {
    // Read before the move, so that the moved-from element is not used afterwards.
    const char* elementName = element.GetName();
    AppendElement(std::move(element));
    RegisterLast(elementName);
}

void EscpDefineObjectBase::AppendArgument(const EscpLength& element) {
    AppendElement(element);
    RegisterLast(element.GetName());
}

void EscpDefineObjectBase::AppendArgument(EscpLength&& element) {
    const char* elementName = element.GetName();
    AppendElement(std::move(element));
    RegisterLast(elementName);
}

// Must directly follow the AppendElement of the same element, because it takes the last position.
// A name used twice in one define throws.
void EscpDefineObjectBase::RegisterLast(const char* elementName) {
    if (!RegisterElementName(elementName, elements.size() - 1)) {
        throw zelko::implementation_error("Printer command define error", "Init", __LINE__);
    }
}

}  // namespace ESCP

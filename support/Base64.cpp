#include "support/Base64.h"

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/dataflow_exception.hpp>
#include <boost/archive/iterators/transform_width.hpp>
#include <boost/serialization/throw_exception.hpp>

namespace {

namespace it = boost::archive::iterators;

using EncodeIterator = it::base64_from_binary<it::transform_width<const std::uint8_t*, 6, 8>>;
using DecodeIterator = it::transform_width<it::binary_from_base64<const char*>, 8, 6, std::uint8_t>;

constexpr char kPad = '=';

// The iterator fills the last group with zero bits only once a comparison
// with the end has told it where the data stops, so every step compares
// before it reads.
std::string EncodeRange(const std::uint8_t* first, const std::uint8_t* last) {
    std::string text;
    text.reserve((last - first + 2) / 3 * 4);
    for (EncodeIterator pos(first), end(last); pos != end; ++pos) {
        text.push_back(static_cast<char>(*pos));
    }
    return text;
}

void Pad(std::string& text) {
    while (text.size() % 4 != 0) text.push_back(kPad);
}

std::size_t WithoutPadding(const std::string& text) {
    std::size_t size = text.size();
    for (int i = 0; i < 2 && size > 0 && text[size - 1] == kPad; ++i) --size;
    return size;
}

}  // namespace

std::string Base64Encode(const std::vector<std::uint8_t>& data, unsigned offset, unsigned* length,
                         bool pad) {
    const std::size_t available = offset < data.size() ? data.size() - offset : 0;
    std::size_t count = available;
    if (length != nullptr) {
        if (*length >= available) {
            *length = static_cast<unsigned>(available);
        } else {
            count = *length;
        }
    }
    if (count == 0) return std::string();
    const std::uint8_t* first = data.data() + offset;
    std::string text = EncodeRange(first, first + count);
    if (pad) Pad(text);
    return text;
}

std::vector<std::uint8_t> Base64Decode(const std::string& text) {
    const std::size_t size = WithoutPadding(text);
    // Such a tail holds six bits, less than a byte: no encoder makes it.
    if (size % 4 == 1) {
        boost::serialization::throw_exception(
            it::dataflow_exception(it::dataflow_exception::invalid_base64_character));
    }
    // Counting the bytes keeps the iterator from reading past the text; for
    // these lengths every character is read, so each one is checked.
    const std::size_t count = size * 6 / 8;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count);
    DecodeIterator pos(text.data());
    for (std::size_t i = 0; i < count; ++i, ++pos) bytes.push_back(*pos);
    return bytes;
}

#pragma once

#include <cstddef>

#include "escp/EscpArray.h"

namespace ESCP {

// A length field: a fixed-size array of `width` bytes holding a byte count,
// least significant byte first. Building a command writes into it the
// number of bytes of every element after it; matching a reply reads it as
// the size of the array that must follow it.
class EscpLength : public EscpArray {
public:
    EscpLength(ElementName elementName, std::size_t width) : EscpArray(elementName, width) {}
};

}  // namespace ESCP

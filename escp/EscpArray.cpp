/*
 * Both setters store the bytes, then apply one size rule.
 */
#include "escp/EscpArray.h"

#include <utility>

namespace ESCP {

EscpArray::EscpArray(ElementName elementName, std::size_t size)
    : EscpValueElementBase(elementName, Bytes(size, 0)), fixedSize(size) {}

EscpArray::EscpArray(ElementName elementName, CountedBy count)
    : EscpValueElementBase(elementName, Bytes()), fixedSize(0), countSources(count.sources) {}

void EscpArray::SetValue(const Bytes& newValue) {
    value = newValue;
    ApplySizeRule();
}

void EscpArray::SetValue(Bytes&& newValue) {
    value = std::move(newValue);
    ApplySizeRule();
}

void EscpArray::ApplySizeRule() {
    // 0 marks a variable-size array, left as set. With size 4, five bytes lose the last and two
    // gain two zeros.
    if (fixedSize != 0) value.resize(fixedSize, 0);
}

}  // namespace ESCP

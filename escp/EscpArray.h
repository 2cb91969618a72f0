#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "escp/EscpValueElementBase.h"

namespace ESCP {

// A named byte array. Fixed-size (size above 0): after every set it holds
// exactly that many bytes, longer values cut at the end, shorter ones
// filled with zero bytes. Variable-size (size 0): it holds what it was
// given.
//
// A variable-size array in a reply form may be counted: the fields named by
// CountedBy, earlier in the same form, carry its byte count (their bytes in
// order, least significant first). A reply then fills it with exactly that
// many bytes, whatever they are; an uncounted one stops at the literal that
// follows it.
class EscpArray : public EscpValueElementBase<std::vector<unsigned char>> {
public:
    using Bytes = std::vector<unsigned char>;

    struct CountedBy {
        explicit CountedBy(ElementName low) : sources{low.c_str(), nullptr} {}
        CountedBy(ElementName low, ElementName high) : sources{low.c_str(), high.c_str()} {}
        std::array<const char*, 2> sources;  // unused slots are null
    };

    EscpArray(ElementName elementName, std::size_t size);
    EscpArray(ElementName elementName, CountedBy count);
    EscpArray(const EscpArray&) = default;
    EscpArray(EscpArray&&) = default;
    EscpArray& operator=(const EscpArray&) = default;
    EscpArray& operator=(EscpArray&&) = default;
    ~EscpArray() override = default;

    std::size_t Size() const override { return value.size(); }
    void SetValue(const Bytes& newValue) override;
    void SetValue(Bytes&& newValue) override;
    virtual bool IsFixedSize() const { return fixedSize != 0; }

    std::size_t GetFixedSize() const { return fixedSize; }
    bool IsCounted() const { return countSources[0] != nullptr; }
    // The names of the count fields, lowest first; unused slots are null.
    const std::array<const char*, 2>& GetCountSources() const { return countSources; }

protected:
    std::size_t fixedSize;
    std::array<const char*, 2> countSources{};

private:
    void ApplySizeRule();
};

}  // namespace ESCP

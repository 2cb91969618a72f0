#include "families/k27/EscpCommandSpecK27.h"

#include <cstddef>

namespace ESCP {

namespace {

constexpr std::size_t kDefaultMediaBlock = 28;

}  // namespace

EscpPack<D4Define> EscpCommandSpecK27::WriteMediaParameter() const {
    return NamedParameterWriteForm(Wire::Extended::kMediaNameSize);
}

// The block is named as the common form's, whose items the default-media
// read decodes.
EscpPack<D4Define> EscpCommandSpecK27::DefaultMediaInfo() const {
    return DefaultMediaForm(kDefaultMediaBlock);
}

EscpPack<D4Define> EscpCommandSpecK27::Preheat() const { NoSuchCommand(__func__); }

EscpPack<D4Define> EscpCommandSpecK27::InkSlotState() const { NoSuchCommand(__func__); }

}  // namespace ESCP

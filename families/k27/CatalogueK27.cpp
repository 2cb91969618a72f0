#include "families/k27/CatalogueK27.h"

#include <cstddef>
#include <cstdint>

namespace ESCP {

namespace {

constexpr std::uint16_t kMediaListBanks = 10;
constexpr std::size_t kDefaultMediaBlock = 28;

}  // namespace

EscpPack<D4Define> CatalogueK27::WriteMediaParameter() const {
    return NamedParameterWriteForm(Wire::Extended::kMediaNameSize);
}

EscpPack<D4Define> CatalogueK27::MediaInfo() const { return FixedMediaListForm(kMediaListBanks); }

// The block is named as the common form's, whose items the default-media
// read decodes.
EscpPack<D4Define> CatalogueK27::DefaultMediaInfo() const {
    return DefaultMediaForm(kDefaultMediaBlock);
}

EscpPack<D4Define> CatalogueK27::Preheat() const { NoSuchCommand(__func__); }

EscpPack<D4Define> CatalogueK27::InkSlotState() const { NoSuchCommand(__func__); }

}  // namespace ESCP

// fuzz-links: families_k47
// Status-sheet reply fields decoded by the family's categories and by
// descriptors taken from the input. No field may read outside itself, throw,
// or give JSON that is not valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "PrinterLib/StatusSheet.h"
#include "families/k47/StatusSheetK47.h"
#include "support/String.h"

namespace {

using PrinterLib::StatusSheet;
using PrinterLib::StatusSheetCategory;

constexpr std::size_t kDescriptorBytes = 5;

void Decode(const std::vector<std::uint8_t>& field, const StatusSheetCategory& category) {
    picojson::object items;
    StatusSheet::DecodeCategory(field, category, items);
    const std::string json = picojson::value(items).serialize();
    if (ReplaceInvalidUtf8(json, "?") != json) std::abort();
}

// First byte: the number of descriptors (up to 7), then five bytes each:
// item, type (a few beyond the known ones), count, element size, order.
StatusSheetCategory CategoryFrom(const std::uint8_t*& data, std::size_t& size) {
    StatusSheetCategory category{0x00, {}};
    if (size == 0) return category;
    std::size_t n = data[0] % 8;
    ++data, --size;
    for (; n > 0 && size >= kDescriptorBytes;
         --n, data += kDescriptorBytes, size -= kDescriptorBytes) {
        category.items.push_back({data[0], static_cast<std::int32_t>(data[1] % 17), data[2] % 16,
                                  data[3] % 16, data[4]});
    }
    return category;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> whole(data, data + size);
    for (const StatusSheetCategory& category : PrinterLib::StatusSheetK47().GetCategoryTable()) {
        Decode(whole, category);
    }
    const StatusSheetCategory category = CategoryFrom(data, size);
    Decode(std::vector<std::uint8_t>(data, data + size), category);
    return 0;
}

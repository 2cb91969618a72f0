#include "PrinterLib/BankMediaWrite.h"

#include <cmath>
#include <exception>
#include <string>

#include "PrinterLib/LittleEndian.h"
#include "PrinterLib/MediaItem.h"
#include "PrinterLib/PrinterInfo.h"
#include "PrinterLib/TruncatedNumber.h"
#include "PrinterLib/VerrinSequence.h"
#include "support/Base64.h"
#include "support/ImplementationError.h"

namespace PrinterLib {

namespace {

constexpr std::uint8_t kRegistered = 0x01;
constexpr std::size_t kMaxItemLength = 0xFF;

// The items of the first parameter write, in the order they are written:
// the bank items but the pressure roller load, which has a write of its own.
const std::vector<MediaItem>& ParameterItems() {
    static const std::vector<MediaItem> items = [] {
        std::vector<MediaItem> out;
        for (const MediaItem& item : BankMediaItems()) {
            if (item.id != MediaItem::kPressureRollerLoad) out.push_back(item);
        }
        return out;
    }();
    return items;
}

const MediaItem& PressureRollerItem() {
    for (const MediaItem& item : BankMediaItems()) {
        if (item.id == MediaItem::kPressureRollerLoad) return item;
    }
    throw zelko::implementation_error("no pressure roller load item");
}

// "reset" asks for an initialisation when it holds anything but absent,
// null, false, 0 or the empty text.
bool IsResetSet(const picojson::object& bank) {
    const auto found = bank.find("reset");
    if (found == bank.end()) return false;
    const picojson::value& v = found->second;
    if (v.is<picojson::null>()) return false;
    if (v.is<bool>()) return v.get<bool>();
    if (v.is<double>()) return v.get<double>() != 0;
    if (v.is<std::string>()) return !v.get<std::string>().empty();
    return true;
}

bool AppendItem(const MediaItem& item, const picojson::object& bank, BankMediaWrite::Bytes& out) {
    // The registered flag has no member: a written bank is always registered.
    if (item.id == MediaItem::kRegisteredFlag) {
        out.insert(out.end(), {item.id, 1, kRegistered});
        return true;
    }
    if (item.value == MediaValue::Text) {
        const std::string* text = FindJsonString(bank, item.key);
        if (!text || text->size() > kMaxItemLength) return false;
        out.push_back(item.id);
        out.push_back(static_cast<unsigned char>(text->size()));
        out.insert(out.end(), text->begin(), text->end());
        return true;
    }
    const double* number = FindJsonNumber(bank, item.key);
    if (!number || !std::isfinite(*number)) return false;
    const std::size_t width = static_cast<std::size_t>(item.value);
    out.push_back(item.id);
    out.push_back(static_cast<unsigned char>(width));
    AppendLittleEndian(out, TruncatedLowBits(*number), width);
    return true;
}

bool DecodeBank(const picojson::object& object, bool withColorShading, BankMediaWrite& write) {
    write.reset = IsResetSet(object);
    write.resetOnly = write.reset && object.size() == 1;
    if (write.resetOnly) return true;
    for (const MediaItem& item : ParameterItems()) {
        if (item.id == MediaItem::kColorShadingReduction && !withColorShading) continue;
        if (!AppendItem(item, object, write.parameters)) return false;
    }
    if (!AppendItem(PressureRollerItem(), object, write.pressureRoller)) return false;
    const auto table = object.find("MediaTable");
    if (table == object.end()) return true;
    if (!table->second.is<std::string>()) return false;
    try {
        write.backup = Base64Decode(table->second.get<std::string>());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

bool BankMediaWrite::HasOnlyBankMembers(const picojson::object& request, int bankCount) {
    for (const auto& member : request) {
        if (member.first == "version") continue;
        bool bank = false;
        for (int n = 1; n <= bankCount && !bank; ++n) {
            bank = member.first == std::to_string(n);
        }
        if (!bank) return false;
    }
    return true;
}

PIOErr BankMediaWrite::Decode(const picojson::object& request, int bankCount, bool withColorShading,
                              std::vector<BankMediaWrite>& writes) {
    writes.clear();
    for (int n = 1; n <= bankCount; ++n) {
        const auto found = request.find(std::to_string(n));
        if (found == request.end()) continue;
        if (!found->second.is<picojson::object>()) return PIOErr::BadArguments;
        BankMediaWrite write;
        write.bank = static_cast<std::uint8_t>(n);
        if (!DecodeBank(found->second.get<picojson::object>(), withColorShading, write)) {
            return PIOErr::BadArguments;
        }
        writes.push_back(std::move(write));
    }
    return PIOErr::OK;
}

}  // namespace PrinterLib

#include "PrinterLib/BankMediaWrite.h"

#include <cmath>
#include <exception>
#include <string>

#include "PrinterLib/MediaItem.h"
#include "PrinterLib/TruncatedNumber.h"
#include "PrinterLib/VerrinSequence.h"
#include "support/Base64.h"

namespace PrinterLib {

namespace {

constexpr std::uint8_t kColorShadingReduction = 0x4A;
constexpr std::uint8_t kPressureRollerLoad = 0x14;
constexpr std::uint8_t kRegisteredFlag = 0x26;
constexpr std::uint8_t kRegistered = 0x01;
constexpr std::size_t kMaxItemLength = 0xFF;

// The items of the first parameter write, in the order they are written.
// The registered flag has no member: a written bank is always registered.
const std::vector<MediaItem>& ParameterItems() {
    static const std::vector<MediaItem> items = {
        {0x01, "BaseMedia", MediaValue::Byte, nullptr},
        {0x03, "PlatenGap", MediaValue::Byte, nullptr},
        {0x04, "DryTime", MediaValue::Byte, nullptr},
        {0x06, "Tension", MediaValue::Byte, nullptr},
        {0x07, "PaperSuction", MediaValue::Byte, nullptr},
        {0x08, "RemoveSkew", MediaValue::Byte, nullptr},
        {0x0B, "AfterHeaterTemperature", MediaValue::Byte, nullptr},
        {0x10, "MediaFeedSpeed", MediaValue::Byte, nullptr},
        {0x11, "RollSetting", MediaValue::Byte, nullptr},
        {0x12, "DryFeed", MediaValue::Byte, nullptr},
        {0x13, "WindingUpTension", MediaValue::Byte, nullptr},
        {0x15, "AvoidRubbing", MediaValue::Word, nullptr},
        {0x17, "PreventSticking", MediaValue::Byte, nullptr},
        {0x23, "MediaName", MediaValue::Text, nullptr},
        {0x24, "MediaID", MediaValue::Dword, nullptr},
        {kRegisteredFlag, nullptr, MediaValue::Byte, nullptr},
        {0x4B, "CarriageMovement", MediaValue::Byte, nullptr},
        {kColorShadingReduction, "ColorShadingReduction", MediaValue::Byte, nullptr},
        {0x4E, "BlankAreaFeed", MediaValue::Byte, nullptr},
        {0x4F, "PrintMultipleLayers", MediaValue::Byte, nullptr},
    };
    return items;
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

const double* FiniteNumber(const picojson::object& bank, const char* key) {
    const auto found = bank.find(key);
    if (found == bank.end() || !found->second.is<double>()) return nullptr;
    const double& v = found->second.get<double>();
    return std::isfinite(v) ? &v : nullptr;
}

bool AppendItem(const MediaItem& item, const picojson::object& bank, BankMediaWrite::Bytes& out) {
    if (!item.key) {
        out.insert(out.end(), {item.id, 1, kRegistered});
        return true;
    }
    if (item.value == MediaValue::Text) {
        const auto found = bank.find(item.key);
        if (found == bank.end() || !found->second.is<std::string>()) return false;
        const std::string& text = found->second.get<std::string>();
        if (text.size() > kMaxItemLength) return false;
        out.push_back(item.id);
        out.push_back(static_cast<unsigned char>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        return true;
    }
    const double* number = FiniteNumber(bank, item.key);
    if (!number) return false;
    const std::size_t width = static_cast<std::size_t>(item.value);
    std::uint32_t bits = TruncatedLowBits(*number);
    out.push_back(item.id);
    out.push_back(static_cast<unsigned char>(width));
    for (std::size_t i = 0; i < width; ++i, bits >>= 8) out.push_back(bits & 0xFF);
    return true;
}

bool DecodeBank(const picojson::object& object, bool withColorShading, BankMediaWrite& write) {
    write.reset = IsResetSet(object);
    write.resetOnly = write.reset && object.size() == 1;
    if (write.resetOnly) return true;
    for (const MediaItem& item : ParameterItems()) {
        if (item.id == kColorShadingReduction && !withColorShading) continue;
        if (!AppendItem(item, object, write.parameters)) return false;
    }
    const MediaItem pressure = {kPressureRollerLoad, "PressureRollerLoad", MediaValue::Byte,
                                nullptr};
    if (!AppendItem(pressure, object, write.pressureRoller)) return false;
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

bool BankMediaWrite::HasOnlyBankMembers(const picojson::object& request) {
    for (const auto& member : request) {
        if (member.first == "version") continue;
        bool bank = false;
        for (int n = 1; n <= VerrinSequence::kMediaBankCount && !bank; ++n) {
            bank = member.first == std::to_string(n);
        }
        if (!bank) return false;
    }
    return true;
}

PIOErr BankMediaWrite::Decode(const picojson::object& request, bool withColorShading,
                              std::vector<BankMediaWrite>& writes) {
    writes.clear();
    for (int n = 1; n <= VerrinSequence::kMediaBankCount; ++n) {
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

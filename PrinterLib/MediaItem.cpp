#include "PrinterLib/MediaItem.h"

#include <string>

#include "PrinterLib/LittleEndian.h"

namespace PrinterLib {

namespace {

constexpr std::uint8_t kBaseMedia = 0x01;
constexpr std::uint8_t kAfterHeaterTemperature = 0x0B;
constexpr std::uint8_t kMediaName = 0x23;
constexpr std::uint8_t kMediaID = 0x24;

bool IsTrailingSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

picojson::value ItemValue(MediaValue kind, const std::uint8_t* data, std::size_t len) {
    if (kind == MediaValue::Text) {
        while (len > 0 && IsTrailingSpace(data[len - 1])) --len;
        return picojson::value(std::string(reinterpret_cast<const char*>(data), len));
    }
    return picojson::value(
        static_cast<double>(ReadLittleEndian(data, static_cast<std::size_t>(kind))));
}

}  // namespace

const std::vector<MediaItem>& BankMediaItems() {
    static const std::vector<MediaItem> items = {
        {kBaseMedia, "BaseMedia", MediaValue::Byte, "Not found MediaType"},
        {0x03, "PlatenGap", MediaValue::Byte, "Not found PlatenGap"},
        {0x04, "DryTime", MediaValue::Byte, "Not found DryTimePerPass"},
        {0x06, "Tension", MediaValue::Byte, "Not found BackTension"},
        {0x07, "PaperSuction", MediaValue::Byte, "Not found PaperSuction"},
        {0x08, "RemoveSkew", MediaValue::Byte, "Not found RemoveSkew"},
        {kAfterHeaterTemperature, "AfterHeaterTemperature", MediaValue::Byte,
         "Not found HardeningHeaterTemperature"},
        {0x10, "MediaFeedSpeed", MediaValue::Byte, "Not found MediaFeedSpeed"},
        {0x11, "RollSetting", MediaValue::Byte, "Not found RollSetting"},
        {0x12, "DryFeed", MediaValue::Byte, "Not found DryFeed"},
        {0x13, "WindingUpTension", MediaValue::Byte, "Not found WindingUpTension"},
        {MediaItem::kPressureRollerLoad, "PressureRollerLoad", MediaValue::Byte,
         "Not found PressureRollerLoad"},
        {0x15, "AvoidRubbing", MediaValue::Word, "Not found AvoidRubbing"},
        {0x17, "PreventSticking", MediaValue::Byte, "Not found PreventSticking"},
        {kMediaName, "MediaName", MediaValue::Text, "Not found MediaName"},
        {kMediaID, "MediaID", MediaValue::Dword, "Not found KmfID"},
        {MediaItem::kRegisteredFlag, "RegisteredFlag", MediaValue::Byte,
         "Not found RegisteredFlag"},
        {0x4B, "CarriageMovement", MediaValue::Byte, "Not found CarriageMovement"},
        {MediaItem::kColorShadingReduction, "ColorShadingReduction", MediaValue::Byte, nullptr},
        {0x4E, "BlankAreaFeed", MediaValue::Byte, "Not found BlankAreaFeed"},
        {0x4F, "PrintMultipleLayers", MediaValue::Byte, "Not found PrintMultipleLayers"},
    };
    return items;
}

// The bank items without those a base medium has no default for, under the
// names the default read logs.
std::vector<MediaItem> DefaultMediaItems(bool withColorShading) {
    std::vector<MediaItem> items;
    for (MediaItem item : BankMediaItems()) {
        switch (item.id) {
            case kBaseMedia:
            case kMediaName:
            case kMediaID:
            case MediaItem::kRegisteredFlag:
                continue;
            case kAfterHeaterTemperature:
                item.missing = "Not found AfterHeaterTemperature";
                break;
            case MediaItem::kColorShadingReduction:
                if (!withColorShading) continue;
                item.missing = "Not found ColorShadingReduction";
                break;
        }
        items.push_back(item);
    }
    return items;
}

const MediaItem* ReadMediaItems(const std::vector<MediaItem>& items,
                                const std::map<std::uint8_t, const std::uint8_t*>& record,
                                picojson::object& out) {
    for (const MediaItem& item : items) {
        const auto found = record.find(item.id);
        // A number item shorter than its width would have its value made up
        // of bytes that are not its own.
        const std::size_t len = found == record.end() ? 0 : found->second[1];
        const bool usable = found != record.end() && (item.value == MediaValue::Text ||
                                                      len >= static_cast<std::size_t>(item.value));
        if (!usable) {
            if (item.missing) return &item;
            continue;
        }
        out[item.key] = ItemValue(item.value, found->second + 2, len);
    }
    return nullptr;
}

}  // namespace PrinterLib

#include "families/k47/MediaTablesK47.h"

namespace PrinterLib {

namespace {

using V = MediaValue;

// Each item once, under the log line of a bank read.
constexpr MediaItem kBaseMedia{0x01, "BaseMedia", V::Byte, "Not found MediaType"};
constexpr MediaItem kPlatenGap{0x03, "PlatenGap", V::Byte, "Not found PlatenGap"};
constexpr MediaItem kDryTime{0x04, "DryTime", V::Byte, "Not found DryTimePerPass"};
constexpr MediaItem kTension{0x06, "Tension", V::Byte, "Not found BackTension"};
constexpr MediaItem kPaperSuction{0x07, "PaperSuction", V::Byte, "Not found PaperSuction"};
constexpr MediaItem kRemoveSkew{0x08, "RemoveSkew", V::Byte, "Not found RemoveSkew"};
constexpr MediaItem kAfterHeater{0x0B, "AfterHeaterTemperature", V::Byte,
                                 "Not found HardeningHeaterTemperature"};
constexpr MediaItem kMediaFeedSpeed{0x10, "MediaFeedSpeed", V::Byte, "Not found MediaFeedSpeed"};
constexpr MediaItem kRollSetting{0x11, "RollSetting", V::Byte, "Not found RollSetting"};
constexpr MediaItem kDryFeed{0x12, "DryFeed", V::Byte, "Not found DryFeed"};
constexpr MediaItem kWindingUp{0x13, "WindingUpTension", V::Byte, "Not found WindingUpTension"};
constexpr MediaItem kPressureRoller{0x14, "PressureRollerLoad", V::Byte,
                                    "Not found PressureRollerLoad"};
constexpr MediaItem kAvoidRubbing{0x15, "AvoidRubbing", V::Word, "Not found AvoidRubbing"};
constexpr MediaItem kPreventSticking{0x17, "PreventSticking", V::Byte, "Not found PreventSticking"};
constexpr MediaItem kMediaName{0x23, "MediaName", V::Text, "Not found MediaName"};
constexpr MediaItem kMediaID{0x24, "MediaID", V::Dword, "Not found KmfID"};
constexpr MediaItem kRegistered{0x26, "RegisteredFlag", V::Byte, "Not found RegisteredFlag"};
constexpr MediaItem kCarriage{0x4B, "CarriageMovement", V::Byte, "Not found CarriageMovement"};
constexpr MediaItem kColorShading{0x4A, "ColorShadingReduction", V::Byte,
                                  "Not found ColorShadingReduction"};
constexpr MediaItem kBlankAreaFeed{0x4E, "BlankAreaFeed", V::Byte, "Not found BlankAreaFeed"};
constexpr MediaItem kMultipleLayers{0x4F, "PrintMultipleLayers", V::Byte,
                                    "Not found PrintMultipleLayers"};

// A written bank is always registered; no member says so.
constexpr MediaItem kMarkRegistered{0x26, nullptr, V::SetFlag, nullptr};

MediaItem Optional(MediaItem item) {
    item.required = false;
    item.missing = nullptr;
    return item;
}

MediaItem LoggedAs(MediaItem item, const char* missing) {
    item.missing = missing;
    return item;
}

std::vector<MediaItem> BankItems() {
    return {kBaseMedia,
            kPlatenGap,
            kDryTime,
            kTension,
            kPaperSuction,
            kRemoveSkew,
            kAfterHeater,
            kMediaFeedSpeed,
            kRollSetting,
            kDryFeed,
            kWindingUp,
            kPressureRoller,
            kAvoidRubbing,
            kPreventSticking,
            kMediaName,
            kMediaID,
            kRegistered,
            kCarriage,
            Optional(kColorShading),
            kBlankAreaFeed,
            kMultipleLayers};
}

std::vector<MediaItem> DefaultItems(bool colorShading) {
    std::vector<MediaItem> items = {
        kPlatenGap,       kDryTime,
        kTension,         kPaperSuction,
        kRemoveSkew,      LoggedAs(kAfterHeater, "Not found AfterHeaterTemperature"),
        kMediaFeedSpeed,  kRollSetting,
        kDryFeed,         kWindingUp,
        kPressureRoller,  kAvoidRubbing,
        kPreventSticking, kCarriage};
    if (colorShading) items.push_back(kColorShading);
    items.insert(items.end(), {kBlankAreaFeed, kMultipleLayers});
    return items;
}

std::vector<MediaItem> WriteItems(bool colorShading) {
    std::vector<MediaItem> items = {kBaseMedia,       kPlatenGap,  kDryTime,     kTension,
                                    kPaperSuction,    kRemoveSkew, kAfterHeater, kMediaFeedSpeed,
                                    kRollSetting,     kDryFeed,    kWindingUp,   kAvoidRubbing,
                                    kPreventSticking, kMediaName,  kMediaID,     kMarkRegistered,
                                    kCarriage};
    if (colorShading) items.push_back(kColorShading);
    items.insert(items.end(), {kBlankAreaFeed, kMultipleLayers});
    return items;
}

MediaTables Tables(bool colorShading, std::vector<int> baseMedia) {
    MediaTables tables;
    tables.bank = BankItems();
    tables.defaults = DefaultItems(colorShading);
    tables.write = WriteItems(colorShading);
    tables.separate = {kPressureRoller};
    tables.steps = {SetMediaStep::Parameters, SetMediaStep::Separate, SetMediaStep::Backup};
    tables.baseMedia = std::move(baseMedia);
    return tables;
}

}  // namespace

const MediaTables& MediaTablesK4700() {
    static const MediaTables tables = Tables(true, {1, 2, 3});
    return tables;
}

const MediaTables& MediaTablesD4700() {
    static const MediaTables tables = Tables(false, {1, 2, 3, 4, 5, 6});
    return tables;
}

}  // namespace PrinterLib

#include "families/h41/MediaTablesH41.h"

namespace PrinterLib {

namespace {

using V = MediaValue;

constexpr MediaItem kBaseMedia{0x01, "BaseMedia", V::Byte, "Not found MediaType"};
constexpr MediaItem kPlatenGap{0x03, "PlatenGap", V::Byte, "Not found PlatenGap"};
constexpr MediaItem kDryTime{0x04, "DryTime", V::Byte, "Not found DryTimePerPass"};
constexpr MediaItem kTension{0x06, "Tension", V::Byte, "Not found BackTension"};
constexpr MediaItem kPaperSuction{0x07, "PaperSuction", V::Byte, "Not found PaperSuction"};
constexpr MediaItem kRemoveSkew{0x08, "RemoveSkew", V::Byte, "Not found RemoveSkew"};
constexpr MediaItem kAfterHeater{0x0B, "AfterHeaterTemperature", V::Byte,
                                 "Not found AfterHeaterTemperature"};
constexpr MediaItem kRollSetting{0x11, "RollSetting", V::Byte, "Not found RollSetting"};
constexpr MediaItem kPressureRoller{0x14, "PressureRollerLoad", V::Byte,
                                    "Not found PressureRollerLoad"};
constexpr MediaItem kMediaName{0x23, "MediaName", V::Text, "Not found MediaName"};
constexpr MediaItem kMediaID{0x24, "MediaID", V::Dword, "Not found KmfID"};
constexpr MediaItem kColorShading{0x4A, "ColorShadingReduction", V::Byte,
                                  "Not found ColorShadingReduction"};
constexpr MediaItem kCarriage{0x4B, "CarriageMovement", V::Byte, "Not found CarriageMovement"};
// A written bank is always registered; no member says so.
constexpr MediaItem kMarkRegistered{0x26, nullptr, V::SetFlag, nullptr};

// The 60 bytes after the parameters that carry the media name.
constexpr std::size_t kNameField = 60;

MediaTables Tables() {
    MediaTables tables;
    tables.bank = {kBaseMedia,  kPlatenGap,    kDryTime,     kTension,        kPaperSuction,
                   kRemoveSkew, kAfterHeater,  kRollSetting, kPressureRoller, kMediaName,
                   kMediaID,    kColorShading, kCarriage};
    tables.defaults = {kPlatenGap,   kDryTime,     kTension,        kPaperSuction, kRemoveSkew,
                       kAfterHeater, kRollSetting, kPressureRoller, kColorShading, kCarriage};
    tables.write = {kBaseMedia,      kPlatenGap,    kDryTime,     kTension,        kPaperSuction,
                    kRemoveSkew,     kAfterHeater,  kRollSetting, kPressureRoller, kMediaID,
                    kMarkRegistered, kColorShading, kCarriage};
    tables.nameField = kNameField;
    tables.steps = {SetMediaStep::Parameters, SetMediaStep::Backup};
    tables.baseMedia = {1, 2};
    return tables;
}

}  // namespace

const MediaTables& MediaTablesH41() {
    static const MediaTables tables = Tables();
    return tables;
}

}  // namespace PrinterLib

#include "families/k58/MediaTablesK58.h"

namespace PrinterLib {

namespace {

using V = MediaValue;

// Each item once; an absent one fails a read without a log line.
constexpr MediaItem kBaseMedia{0x01, "BaseMedia", V::Byte, nullptr};
constexpr MediaItem kPlatenGap{0x03, "PlatenGap", V::Byte, nullptr};
constexpr MediaItem kDryTime{0x04, "DryTime", V::Numbered, nullptr};
constexpr MediaItem kTension{0x06, "Tension", V::Byte, nullptr};
constexpr MediaItem kPaperSuction{0x07, "PaperSuction", V::Byte, nullptr};
constexpr MediaItem kRemoveSkew{0x08, "RemoveSkew", V::Byte, nullptr};
constexpr MediaItem kHeaterTemperature{0x0C, "HeaterTemperature", V::Numbered, nullptr};
constexpr MediaItem kHeater{0x0D, "Heater", V::Byte, nullptr};
constexpr MediaItem kMediaFeedSpeed{0x10, "MediaFeedSpeed", V::Byte, nullptr};
constexpr MediaItem kDryFeed{0x12, "DryFeed", V::Byte, nullptr};
constexpr MediaItem kWindingUp{0x13, "WindingUpTension", V::Numbered, nullptr};
constexpr MediaItem kPressureRoller{0x14, "PressureRollerLoad", V::Byte, nullptr};
constexpr MediaItem kPreventSticking{0x17, "PreventSticking", V::Byte, nullptr};
constexpr MediaItem kMediaName{0x23, "MediaName", V::Text, nullptr};
constexpr MediaItem kMediaID{0x24, "MediaID", V::Dword, nullptr};
constexpr MediaItem kFan{0x44, "Fan", V::Byte, nullptr};
constexpr MediaItem kDryAction{0x45, "DryAction", V::Byte, nullptr};
constexpr MediaItem kAdjustLimit{0x46, "AdjustLimitTemperature", V::Byte, nullptr};
// A written bank is always registered; no member says so.
constexpr MediaItem kMarkRegistered{0x26, nullptr, V::SetFlag, nullptr};

constexpr int kK58Values = 11;
constexpr int kK63Values = 9;
constexpr std::size_t kMediaNameField = 60;

std::vector<MediaItem> DefaultItems() {
    return {kHeater,          kHeaterTemperature, kFan,
            kDryTime,         kDryFeed,           kDryAction,
            kPlatenGap,       kTension,           kPaperSuction,
            kMediaFeedSpeed,  kPressureRoller,    kRemoveSkew,
            kPreventSticking, kWindingUp,         kAdjustLimit};
}

std::vector<MediaItem> BankItems() {
    std::vector<MediaItem> items = {kBaseMedia};
    const std::vector<MediaItem> defaults = DefaultItems();
    items.insert(items.end(), defaults.begin(), defaults.end());
    items.insert(items.end(), {kMediaID, kMediaName});
    return items;
}

std::vector<MediaItem> WriteItems() {
    return {kBaseMedia,  kPlatenGap,         kDryTime,         kTension,        kPaperSuction,
            kRemoveSkew, kHeaterTemperature, kHeater,          kMediaFeedSpeed, kDryFeed,
            kWindingUp,  kPressureRoller,    kPreventSticking, kMediaID,        kMarkRegistered,
            kFan,        kDryAction,         kAdjustLimit};
}

MediaTables Tables(int values, MediaTables::DefaultsCommand defaults, bool writable) {
    MediaTables tables;
    tables.bank = BankItems();
    tables.defaults = DefaultItems();
    tables.write = WriteItems();
    tables.numbered = values;
    tables.nameField = kMediaNameField;
    tables.steps = {SetMediaStep::CopyAdjustment, SetMediaStep::Parameters, SetMediaStep::Backup};
    tables.baseMedia = {0, 1, 2, 3};
    tables.defaultsCommand = defaults;
    tables.writable = writable;
    return tables;
}

}  // namespace

const MediaTables& MediaTablesK58() {
    static const MediaTables tables =
        Tables(kK58Values, &ESCP::EscpCommandSpec::DefaultMediaInfo, true);
    return tables;
}

const MediaTables& MediaTablesK63() {
    static const MediaTables tables =
        Tables(kK63Values, &ESCP::EscpCommandSpec::GetDefaultMediaParametersK63, true);
    return tables;
}

const MediaTables& MediaTablesK58Unknown() {
    static const MediaTables tables =
        Tables(kK63Values, &ESCP::EscpCommandSpec::DefaultMediaInfo, false);
    return tables;
}

}  // namespace PrinterLib

#include "families/k27/MediaTablesK27.h"

namespace PrinterLib {

namespace {

using V = MediaValue;

// Each item once, under the log line of a bank read.
constexpr MediaItem kBaseMedia{0x01, "BaseMedia", V::Byte, "Not found MediaType"};
constexpr MediaItem kPlatenGap{0x03, "PlatenGap", V::Byte, "Not found PlatenGap"};
constexpr MediaItem kDryTime{0x04, "DryTime", V::Byte, "Not found DryTimePerPass"};
constexpr MediaItem kDryTimeforPage{0x05, "DryTimeforPage", V::Word, "Not found DryTimePerPage"};
constexpr MediaItem kTension{0x06, "Tension", V::Byte, "Not found BackTension"};
constexpr MediaItem kPaperSuction{0x07, "PaperSuction", V::Byte, "Not found PaperSuction"};
constexpr MediaItem kRemoveSkew{0x08, "RemoveSkew", V::Byte, "Not found RemoveSkew"};
// Required, but its absence is not logged.
constexpr MediaItem kWindingUp{0x13, "WindingUpTension", V::Byte, nullptr};
constexpr MediaItem kPreventSticking{0x17, "PreventSticking", V::Byte, "Not found PreventSticking"};
constexpr MediaItem kMediaName{0x23, "MediaName", V::Text, "Not found MediaName"};
constexpr MediaItem kMediaID{0x24, "MediaID", V::Dword, "Not found KmfID"};
constexpr MediaItem kColorShading{0x4A, "ColorShadingReduction", V::Byte,
                                  "Not found ColorShadingReduction"};

// A written bank is always registered; no member says so.
constexpr MediaItem kMarkRegistered{0x26, nullptr, V::SetFlag, nullptr};

constexpr std::size_t kNameField = 60;

MediaTables Tables() {
    MediaTables tables;
    tables.bank = {kBaseMedia,       kPlatenGap,    kDryTime,    kDryTimeforPage,
                   kTension,         kPaperSuction, kRemoveSkew, kWindingUp,
                   kPreventSticking, kMediaName,    kMediaID,    kColorShading};
    tables.defaults = {kPlatenGap,  kDryTime,   kDryTimeforPage,  kTension,     kPaperSuction,
                       kRemoveSkew, kWindingUp, kPreventSticking, kColorShading};
    tables.write = {kBaseMedia,       kPlatenGap,    kDryTime,        kDryTimeforPage,
                    kTension,         kPaperSuction, kRemoveSkew,     kWindingUp,
                    kPreventSticking, kMediaID,      kMarkRegistered, kColorShading};
    tables.nameField = kNameField;
    tables.steps = {SetMediaStep::Backup, SetMediaStep::Parameters};
    tables.baseMedia = {1, 2, 4};
    tables.strictRequests = true;
    return tables;
}

}  // namespace

const MediaTables& MediaTablesK2700() {
    static const MediaTables tables = Tables();
    return tables;
}

}  // namespace PrinterLib

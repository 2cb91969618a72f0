/*
 * Builds one shared table of media parameter items and offers small helpers that adjust copies of
 * them. A family takes items from StandardMediaItems::Get and passes them through Optional,
 * LoggedAs, Unlogged or Numbered where its printers differ. The helpers take and return items by
 * value, so they can be nested and leave the shared table as it was.
 */
#include "PrinterLib/StandardMediaItems.h"

#include "escp/EscpWire.h"

namespace PrinterLib {

namespace {

using V = MediaValue;

// Read as a member, written as a flag.
constexpr std::uint8_t kRegisteredFlagItem = 0x26;

// The required member is not listed, so each item keeps the default that MediaItem gives it until
// Optional clears it.
constexpr MediaItem Item(std::uint8_t id, const char* key, MediaValue value, const char* missing) {
    return {id, key, value, missing};
}

// The log lines are those of a bank read; the items only printers that log
// no absence read have none.
StandardMediaItems MakeItems() {
    StandardMediaItems m{};
    m.baseMedia = Item(0x01, "BaseMedia", V::Byte, "Not found MediaType");
    m.platenGap = Item(0x03, "PlatenGap", V::Byte, "Not found PlatenGap");
    m.dryTime = Item(0x04, "DryTime", V::Byte, "Not found DryTimePerPass");
    m.dryTimeforPage = Item(0x05, "DryTimeforPage", V::Word, "Not found DryTimePerPage");
    m.tension = Item(0x06, "Tension", V::Byte, "Not found BackTension");
    m.paperSuction = Item(0x07, "PaperSuction", V::Byte, "Not found PaperSuction");
    m.removeSkew = Item(0x08, "RemoveSkew", V::Byte, "Not found RemoveSkew");
    m.afterHeaterTemperature =
        Item(0x0B, "AfterHeaterTemperature", V::Byte, "Not found AfterHeaterTemperature");
    m.heaterTemperature = Item(0x0C, "HeaterTemperature", V::Byte, nullptr);
    m.heater = Item(0x0D, "Heater", V::Byte, nullptr);
    m.mediaFeedSpeed = Item(0x10, "MediaFeedSpeed", V::Byte, "Not found MediaFeedSpeed");
    m.rollSetting = Item(0x11, "RollSetting", V::Byte, "Not found RollSetting");
    m.dryFeed = Item(0x12, "DryFeed", V::Byte, "Not found DryFeed");
    m.windingUpTension = Item(0x13, "WindingUpTension", V::Byte, "Not found WindingUpTension");
    m.pressureRollerLoad =
        Item(0x14, "PressureRollerLoad", V::Byte, "Not found PressureRollerLoad");
    m.avoidRubbing = Item(0x15, "AvoidRubbing", V::Word, "Not found AvoidRubbing");
    m.preventSticking = Item(0x17, "PreventSticking", V::Byte, "Not found PreventSticking");
    m.mediaName =
        Item(ESCP::Wire::Extended::kMediaNameItem, "MediaName", V::Text, "Not found MediaName");
    m.mediaID = Item(0x24, "MediaID", V::Dword, "Not found KmfID");
    m.registeredFlag =
        Item(kRegisteredFlagItem, "RegisteredFlag", V::Byte, "Not found RegisteredFlag");
    // Shares its id with registeredFlag but has a null key, since no member supplies the value:
    // the SetFlag kind alone tells a write what to do.
    m.markRegistered = MediaItem{kRegisteredFlagItem, nullptr, V::SetFlag, nullptr};
    m.fan = Item(0x44, "Fan", V::Byte, nullptr);
    m.dryAction = Item(0x45, "DryAction", V::Byte, nullptr);
    m.adjustLimitTemperature = Item(0x46, "AdjustLimitTemperature", V::Byte, nullptr);
    m.colorShadingReduction =
        Item(0x4A, "ColorShadingReduction", V::Byte, "Not found ColorShadingReduction");
    m.carriageMovement = Item(0x4B, "CarriageMovement", V::Byte, "Not found CarriageMovement");
    m.blankAreaFeed = Item(0x4E, "BlankAreaFeed", V::Byte, "Not found BlankAreaFeed");
    m.printMultipleLayers =
        Item(0x4F, "PrintMultipleLayers", V::Byte, "Not found PrintMultipleLayers");
    return m;
}

}  // namespace

const StandardMediaItems& StandardMediaItems::Get() {
    // Built on the first call, so a family table made during static initialisation in another
    // source file finds it complete whatever the initialisation order. The language also makes
    // this first call thread-safe.
    static const StandardMediaItems items = MakeItems();
    return items;
}

// The text is cleared together with required, so an absent optional item leaves no log line
// behind.
MediaItem Optional(MediaItem item) {
    item.required = false;
    item.missing = nullptr;
    return item;
}

MediaItem LoggedAs(MediaItem item, const char* missing) {
    item.missing = missing;
    return item;
}

MediaItem Unlogged(MediaItem item) { return LoggedAs(item, nullptr); }

// Works on its own copy of the list and keeps the order, which a family's table chooses.
std::vector<MediaItem> Unlogged(std::vector<MediaItem> items) {
    for (MediaItem& item : items) item = Unlogged(item);
    return items;
}

// Changes just the kind of value; id, key, log text and required stay as the item had them.
MediaItem Numbered(MediaItem item) {
    item.value = MediaValue::Numbered;
    return item;
}

}  // namespace PrinterLib

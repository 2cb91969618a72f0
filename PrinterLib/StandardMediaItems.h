#pragma once

#include <vector>

#include "PrinterLib/MediaItem.h"

namespace PrinterLib {

// The media parameter items as every family's printers number them: each
// item's id, member, width and the line a bank read logs when it is
// absent. A family's tables pick their items from here, in the family's
// own order, and adjust the few its printers treat otherwise with the
// helpers below. The members are messaging's JsonKey texts, spelled here
// as literals because a family builds its tables during static
// initialisation, before those strings exist. Only read; lives until the
// process ends.
struct StandardMediaItems {
    static const StandardMediaItems& Get();

    MediaItem baseMedia;
    MediaItem platenGap;
    MediaItem dryTime;
    MediaItem dryTimeforPage;
    MediaItem tension;
    MediaItem paperSuction;
    MediaItem removeSkew;
    MediaItem afterHeaterTemperature;
    MediaItem heaterTemperature;
    MediaItem heater;
    MediaItem mediaFeedSpeed;
    MediaItem rollSetting;
    MediaItem dryFeed;
    MediaItem windingUpTension;
    MediaItem pressureRollerLoad;
    MediaItem avoidRubbing;
    MediaItem preventSticking;
    MediaItem mediaName;
    MediaItem mediaID;
    MediaItem registeredFlag;  // the flag as a bank read reports it
    // The same flag as a bank write sets it: a written bank is always
    // registered, and no member says so.
    MediaItem markRegistered;
    MediaItem fan;
    MediaItem dryAction;
    MediaItem adjustLimitTemperature;
    MediaItem colorShadingReduction;
    MediaItem carriageMovement;
    MediaItem blankAreaFeed;
    MediaItem printMultipleLayers;
};

// item, absent from a bank, is left out instead of failing the read, and
// without a log line.
MediaItem Optional(MediaItem item);
// item, when a required one is absent, logs missing instead of its own line.
MediaItem LoggedAs(MediaItem item, const char* missing);
// item, or every one of items, still required, fails a read without a log
// line.
MediaItem Unlogged(MediaItem item);
std::vector<MediaItem> Unlogged(std::vector<MediaItem> items);
// item holds one byte for each of the model's numbered values
// (MediaTables::numbered) instead of one value.
MediaItem Numbered(MediaItem item);

}  // namespace PrinterLib

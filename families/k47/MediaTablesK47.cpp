/*
 * Builds the two sets of K47 media tables from the standard items. One builder makes the bank,
 * default and write lists for both; its flag decides whether colour shading reduction is in the
 * default and write lists, and its second argument gives the base media. Each accessor builds its
 * set on the first call and returns the same one afterwards.
 */
#include "families/k47/MediaTablesK47.h"

#include "PrinterLib/StandardMediaItems.h"

namespace PrinterLib {

namespace {

// A bank's after heater is logged under its hardening name; a base
// medium's default under its own.
MediaItem AfterHeater(const StandardMediaItems& m) {
    return LoggedAs(m.afterHeaterTemperature, "Not found HardeningHeaterTemperature");
}

// One bank list serves both kinds of model, so colour shading is marked Optional here instead of
// being left out by a flag. The registered state is read as registeredFlag but written as
// markRegistered.
std::vector<MediaItem> BankItems(const StandardMediaItems& m) {
    return {m.baseMedia,
            m.platenGap,
            m.dryTime,
            m.tension,
            m.paperSuction,
            m.removeSkew,
            AfterHeater(m),
            m.mediaFeedSpeed,
            m.rollSetting,
            m.dryFeed,
            m.windingUpTension,
            m.pressureRollerLoad,
            m.avoidRubbing,
            m.preventSticking,
            m.mediaName,
            m.mediaID,
            m.registeredFlag,
            m.carriageMovement,
            Optional(m.colorShadingReduction),
            m.blankAreaFeed,
            m.printMultipleLayers};
}

std::vector<MediaItem> DefaultItems(const StandardMediaItems& m, bool colorShading) {
    std::vector<MediaItem> items = {m.platenGap,
                                    m.dryTime,
                                    m.tension,
                                    m.paperSuction,
                                    m.removeSkew,
                                    m.afterHeaterTemperature,
                                    m.mediaFeedSpeed,
                                    m.rollSetting,
                                    m.dryFeed,
                                    m.windingUpTension,
                                    m.pressureRollerLoad,
                                    m.avoidRubbing,
                                    m.preventSticking,
                                    m.carriageMovement};
    // Inserted before the last two items, so the order matches the bank list with or without it.
    // The list has 17 items with colour shading and 16 without.
    if (colorShading) items.push_back(m.colorShadingReduction);
    items.insert(items.end(), {m.blankAreaFeed, m.printMultipleLayers});
    return items;
}

// pressureRollerLoad is absent because Tables puts it in the separate list; adding it here too
// would put it in both writes.
std::vector<MediaItem> WriteItems(const StandardMediaItems& m, bool colorShading) {
    std::vector<MediaItem> items = {
        m.baseMedia,        m.platenGap,       m.dryTime,         m.tension,     m.paperSuction,
        m.removeSkew,       AfterHeater(m),    m.mediaFeedSpeed,  m.rollSetting, m.dryFeed,
        m.windingUpTension, m.avoidRubbing,    m.preventSticking, m.mediaName,   m.mediaID,
        m.markRegistered,   m.carriageMovement};
    if (colorShading) items.push_back(m.colorShadingReduction);
    items.insert(items.end(), {m.blankAreaFeed, m.printMultipleLayers});
    return items;
}

MediaTables Tables(bool colorShading, std::vector<int> baseMedia) {
    const StandardMediaItems& m = StandardMediaItems::Get();
    MediaTables tables;
    tables.bank = BankItems(m);
    tables.defaults = DefaultItems(m, colorShading);
    tables.write = WriteItems(m, colorShading);
    tables.separate = {m.pressureRollerLoad};
    // The backup data comes last here, whereas the K27 tables put it first.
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

/*
 * Builds the item lists that steer reading a media bank, reading the defaults and writing a bank.
 * The three lists overlap but are not interchangeable, so a new media item has to be considered
 * for each of them.
 */
#include "families/h41/MediaTablesH41.h"

#include "PrinterLib/StandardMediaItems.h"

namespace PrinterLib {

namespace {

MediaTables Tables() {
    const StandardMediaItems& m = StandardMediaItems::Get();
    MediaTables tables;
    tables.bank = {m.baseMedia,
                   m.platenGap,
                   m.dryTime,
                   m.tension,
                   m.paperSuction,
                   m.removeSkew,
                   m.afterHeaterTemperature,
                   m.rollSetting,
                   m.pressureRollerLoad,
                   m.mediaName,
                   m.mediaID,
                   m.colorShadingReduction,
                   m.carriageMovement};
    // The bank list without base media, media name and media ID.
    tables.defaults = {m.platenGap,
                       m.dryTime,
                       m.tension,
                       m.paperSuction,
                       m.removeSkew,
                       m.afterHeaterTemperature,
                       m.rollSetting,
                       m.pressureRollerLoad,
                       m.colorShadingReduction,
                       m.carriageMovement};
    // Differs from the bank list in two items: the media name is left out, because it travels in
    // the name field set below, and markRegistered is added.
    tables.write = {m.baseMedia,
                    m.platenGap,
                    m.dryTime,
                    m.tension,
                    m.paperSuction,
                    m.removeSkew,
                    m.afterHeaterTemperature,
                    m.rollSetting,
                    m.pressureRollerLoad,
                    m.mediaID,
                    m.markRegistered,
                    m.colorShadingReduction,
                    m.carriageMovement};
    tables.nameField = MediaTables::kNameField;
    // The order matters: parameters first, backup second.
    tables.steps = {SetMediaStep::Parameters, SetMediaStep::Backup};
    tables.baseMedia = {1, 2};
    return tables;
}

}  // namespace

const MediaTables& MediaTablesH41() {
    // Initialised once even when several threads make the first call; callers share this one
    // object.
    static const MediaTables tables = Tables();
    return tables;
}

}  // namespace PrinterLib

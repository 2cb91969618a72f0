/*
 * Builds the K27 media tables from the standard items: the lists for reading a bank, reading a
 * base medium's defaults and writing a bank, with the steps of a write.
 */
#include "families/k27/MediaTablesK27.h"

#include "PrinterLib/StandardMediaItems.h"

namespace PrinterLib {

namespace {

MediaTables Tables() {
    const StandardMediaItems& m = StandardMediaItems::Get();
    // Required, but its absence is not logged.
    const MediaItem windingUp = Unlogged(m.windingUpTension);
    MediaTables tables;
    tables.bank = {m.baseMedia,       m.platenGap,    m.dryTime,    m.dryTimeforPage,
                   m.tension,         m.paperSuction, m.removeSkew, windingUp,
                   m.preventSticking, m.mediaName,    m.mediaID,    m.colorShadingReduction};
    // The bank list without baseMedia, mediaName and mediaID.
    tables.defaults = {m.platenGap, m.dryTime,         m.dryTimeforPage,
                       m.tension,   m.paperSuction,    m.removeSkew,
                       windingUp,   m.preventSticking, m.colorShadingReduction};
    // The media name is left out because nameField carries it, and markRegistered takes its place
    // in the list.
    tables.write = {m.baseMedia,       m.platenGap,    m.dryTime,        m.dryTimeforPage,
                    m.tension,         m.paperSuction, m.removeSkew,     windingUp,
                    m.preventSticking, m.mediaID,      m.markRegistered, m.colorShadingReduction};
    tables.nameField = MediaTables::kNameField;
    tables.steps = {SetMediaStep::Backup, SetMediaStep::Parameters};
    tables.baseMedia = {1, 2, 4};
    tables.strictRequests = true;
    return tables;
}

}  // namespace

const MediaTables& MediaTablesK2700() {
    // Concurrent first calls wait until one of them has built the tables.
    static const MediaTables tables = Tables();
    return tables;
}

}  // namespace PrinterLib

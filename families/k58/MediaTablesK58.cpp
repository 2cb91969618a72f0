/*
 * Builds the three constant media tables from the shared standard items. Helpers list the items of
 * the defaults, of a bank and of a write, and one builder adds the settings that all three tables
 * have in common. The accessors differ only in the count of numbered values, the defaults command
 * and whether banks can be written.
 */
#include "families/k58/MediaTablesK58.h"

#include "PrinterLib/StandardMediaItems.h"

namespace PrinterLib {

namespace {

constexpr int kK58Values = 11;
constexpr int kK63Values = 9;

std::vector<MediaItem> DefaultItems(const StandardMediaItems& m) {
    return {m.heater,
            Numbered(m.heaterTemperature),
            m.fan,
            Numbered(m.dryTime),
            m.dryFeed,
            m.dryAction,
            m.platenGap,
            m.tension,
            m.paperSuction,
            m.mediaFeedSpeed,
            m.pressureRollerLoad,
            m.removeSkew,
            m.preventSticking,
            Numbered(m.windingUpTension),
            m.adjustLimitTemperature};
}

// The defaults framed by the base media in front and the ID and name behind, 1 + 15 + 2 = 18
// items. An item added to DefaultItems therefore joins the bank list too.
std::vector<MediaItem> BankItems(const StandardMediaItems& m) {
    std::vector<MediaItem> items = {m.baseMedia};
    const std::vector<MediaItem> defaults = DefaultItems(m);
    items.insert(items.end(), defaults.begin(), defaults.end());
    items.insert(items.end(), {m.mediaID, m.mediaName});
    return items;
}

// A list of its own, because the order differs from a read's. It has markRegistered, which
// BankItems lacks, and leaves out mediaName. An item added to the read lists is not written until
// it is added here as well.
std::vector<MediaItem> WriteItems(const StandardMediaItems& m) {
    return {m.baseMedia,
            m.platenGap,
            Numbered(m.dryTime),
            m.tension,
            m.paperSuction,
            m.removeSkew,
            Numbered(m.heaterTemperature),
            m.heater,
            m.mediaFeedSpeed,
            m.dryFeed,
            Numbered(m.windingUpTension),
            m.pressureRollerLoad,
            m.preventSticking,
            m.mediaID,
            m.markRegistered,
            m.fan,
            m.dryAction,
            m.adjustLimitTemperature};
}

// An absent item fails a read without a log line.
MediaTables Tables(int values, MediaTables::DefaultsCommand defaults, bool writable) {
    const StandardMediaItems& m = StandardMediaItems::Get();
    MediaTables tables;
    tables.bank = Unlogged(BankItems(m));
    tables.defaults = Unlogged(DefaultItems(m));
    tables.write = Unlogged(WriteItems(m));
    tables.numbered = values;
    tables.nameField = MediaTables::kNameField;
    tables.steps = {SetMediaStep::CopyAdjustment, SetMediaStep::Parameters, SetMediaStep::Backup};
    tables.baseMedia = {0, 1, 2, 3};
    tables.defaultsCommand = defaults;
    tables.writable = writable;
    return tables;
}

}  // namespace

const MediaTables& MediaTablesK58() {
    // ModelTraits keeps the address of this table, so it has to be a static and not a temporary.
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

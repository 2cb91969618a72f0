// Families build their tables from the standard items and adjust a few; an
// adjusted item must change only what its adjuster names, or a family's
// reads would fail, pass or log where its printers' do not.
#include "PrinterLib/StandardMediaItems.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PrinterLib/MediaInfoParser.h"
#include "messaging/JsonKeyConstants.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<unsigned char>;

// A record with the platen gap and three dry-time bytes, nothing else.
const Bytes kRecord = {0x03, 0x01, 5, 0x04, 0x03, 7, 8, 9};

// The result of one read. The failing item is kept by value, so a test can still look at it when
// the list it was read from was a temporary.
struct ItemsRead {
    std::optional<MediaItem> missing;  // the item that failed the read
    picojson::object out;
};

// Parses kRecord afresh for each call, so no state passes from one read to the next. The count in
// numbered goes straight to ReadMediaItems and matters for items made with Numbered.
ItemsRead ReadItems(const std::vector<MediaItem>& items, int numbered = 0) {
    ItemsRead read;
    const MediaItem* missing = ReadMediaItems(
        items, MediaInfoParser().Parse(kRecord.data(), kRecord.size()), read.out, numbered);
    // A null pointer means no item failed. Otherwise copy the item now: callers such as
    // ReadItems({m.platenGap, c.absent}) pass a list that is gone when the call's expression ends.
    if (missing) read.missing = *missing;
    return read;
}

// Comparing the whole serialized object checks names and values and also that no further member
// was written.
std::string Serialized(const picojson::object& out) { return picojson::value(out).serialize(); }

// The members are wire texts that messaging's JsonKey spells too; a
// misspelt one here would read and write a member no one else knows.
TEST(StandardMediaItemsTest, EveryMemberIsTheJsonKeyText) {
    const StandardMediaItems& m = StandardMediaItems::Get();
    const std::pair<MediaItem, std::string> items[] = {
        {m.baseMedia, JsonKey::BaseMedia},
        {m.platenGap, JsonKey::PlatenGap},
        {m.dryTime, JsonKey::DryTime},
        {m.dryTimeforPage, JsonKey::DryTimeforPage},
        {m.tension, JsonKey::Tension},
        {m.paperSuction, JsonKey::PaperSuction},
        {m.removeSkew, JsonKey::RemoveSkew},
        {m.afterHeaterTemperature, JsonKey::AfterHeaterTemperature},
        {m.heaterTemperature, JsonKey::HeaterTemperature},
        {m.heater, JsonKey::Heater},
        {m.mediaFeedSpeed, JsonKey::MediaFeedSpeed},
        {m.rollSetting, JsonKey::RollSetting},
        {m.dryFeed, JsonKey::DryFeed},
        {m.windingUpTension, JsonKey::WindingUpTension},
        {m.pressureRollerLoad, JsonKey::PressureRollerLoad},
        {m.avoidRubbing, JsonKey::AvoidRubbing},
        {m.preventSticking, JsonKey::PreventSticking},
        {m.mediaName, JsonKey::MediaName},
        {m.mediaID, JsonKey::MediaID},
        {m.registeredFlag, JsonKey::RegisteredFlag},
        {m.fan, JsonKey::Fan},
        {m.dryAction, JsonKey::DryAction},
        {m.adjustLimitTemperature, JsonKey::AdjustLimitTemperature},
        {m.colorShadingReduction, JsonKey::ColorShadingReduction},
        {m.carriageMovement, JsonKey::CarriageMovement},
        {m.blankAreaFeed, JsonKey::BlankAreaFeed},
        {m.printMultipleLayers, JsonKey::PrintMultipleLayers},
    };
    for (const auto& [item, key] : items) EXPECT_STREQ(item.key, key.c_str()) << int(item.id);
    // markRegistered has a null key, so it cannot stand in the table above, whose loop compares
    // each key with a text.
    EXPECT_EQ(m.markRegistered.key, nullptr);
}

// Each case reads platenGap, which kRecord holds, and then a form of tension, which it does not
// hold. The adjuster is thus the only thing that can change the outcome.
TEST(StandardMediaItemsTest, AnAbsentItemFailsOrIsLeftOutAsAdjusted) {
    const StandardMediaItems& m = StandardMediaItems::Get();
    struct Case {
        const char* name;
        MediaItem absent;
        bool fails;
        const char* logged;  // null: no line
    };
    // LoggedAs swaps the text and leaves the item required, Unlogged drops the text and leaves it
    // required, and Optional lets the read finish without it.
    const Case cases[] = {
        {"standard", m.tension, true, "Not found BackTension"},
        {"loggedAs", LoggedAs(m.tension, "Not found Tension"), true, "Not found Tension"},
        {"unlogged", Unlogged(m.tension), true, nullptr},
        {"optional", Optional(m.tension), false, nullptr},
    };
    for (const Case& c : cases) {
        const ItemsRead read = ReadItems({m.platenGap, c.absent});
        // platenGap comes first in the list, so its 5 is already written when tension fails. A
        // failed read keeps the members read before the failure.
        EXPECT_EQ(Serialized(read.out), R"({"PlatenGap":5})") << c.name;
        if (!c.fails) {
            EXPECT_FALSE(read.missing) << c.name;
            continue;
        }
        // This must be an ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(read.missing) << c.name;
        EXPECT_EQ(read.missing->id, m.tension.id) << c.name;
        if (c.logged) {
            EXPECT_STREQ(read.missing->missing, c.logged) << c.name;
        } else {
            EXPECT_EQ(read.missing->missing, nullptr) << c.name;
        }
    }
}

// The list form of Unlogged must clear the text of each item and leave it required. Neither
// tension nor paperSuction is in kRecord, and the read stops at the first of them in list order,
// tension.
TEST(StandardMediaItemsTest, AnUnloggedListKeepsEveryItemRequired) {
    const StandardMediaItems& m = StandardMediaItems::Get();
    const std::vector<MediaItem> items = Unlogged({m.platenGap, m.tension, m.paperSuction});
    const ItemsRead read = ReadItems(items);
    ASSERT_TRUE(read.missing);
    EXPECT_EQ(read.missing->id, m.tension.id);
    for (const MediaItem& item : items) {
        EXPECT_TRUE(item.required) << item.key;
        EXPECT_EQ(item.missing, nullptr) << item.key;
    }
}

// The dry-time record of kRecord holds 7, 8 and 9. The plain item takes just the first byte, while
// the numbered one, read with a count of 3, writes one member per byte with a two-digit suffix
// that starts at 01.
TEST(StandardMediaItemsTest, ANumberedItemReadsOneMemberPerValue) {
    const StandardMediaItems& m = StandardMediaItems::Get();
    EXPECT_EQ(Serialized(ReadItems({m.dryTime}).out), R"({"DryTime":7})");
    const ItemsRead read = ReadItems({Numbered(m.dryTime)}, 3);
    EXPECT_FALSE(read.missing);
    EXPECT_EQ(Serialized(read.out), R"({"DryTime01":7,"DryTime02":8,"DryTime03":9})");
}

}  // namespace
}  // namespace PrinterLib

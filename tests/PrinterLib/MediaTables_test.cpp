// The media engine reads and writes by whatever tables a family gives it:
// a small table of a test family's items shows each kind of item.
#include "PrinterLib/MediaTables.h"

#include <gtest/gtest.h>

#include <vector>

#include "PrinterLib/BankMediaWrite.h"
#include "PrinterLib/MediaInfoParser.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<unsigned char>;
using V = MediaValue;

// The fields are the id, the JSON member, the kind, the log text for a missing item and whether
// the item is required, which it is when the last field is left out.
constexpr MediaItem kKind{0x01, "Kind", V::Byte, "Not found Kind"};
constexpr MediaItem kSpeed{0x05, "Speed", V::Word, nullptr};  // required, without a log line
// One item holds several bytes, and each becomes a member of its own: Step01, Step02 and so on, up
// to the table's count.
constexpr MediaItem kStep{0x0C, "Step", V::Numbered, "Not found Step"};
constexpr MediaItem kExtra{0x30, "Extra", V::Byte, nullptr, false};
constexpr MediaItem kLabel{0x23, "Label", V::Text, "Not found Label"};
// Has no member name, so a request cannot set it; the write puts it in with the value 1.
constexpr MediaItem kMark{0x26, nullptr, V::SetFlag, nullptr};
constexpr MediaItem kLoad{0x14, "Load", V::Byte, "Not found Load"};

MediaTables MakeTestTables() {
    MediaTables tables;
    tables.bank = {kKind, kSpeed, kStep, kExtra, kLabel};
    // The order differs from the bank table on purpose of the write test, which expects the bytes
    // in exactly this order. The label is absent because the name travels outside the parameters.
    tables.write = {kStep, kKind, kMark, kExtra, kSpeed};
    // Items here are not joined to the parameters; each becomes a byte string of its own in the
    // write.
    tables.separate = {kLoad};
    tables.numbered = 3;
    tables.nameField = 4;
    return tables;
}

// One table for the whole program, as a family's: a missing item the reader
// answers points into it.
const MediaTables& TestTables() {
    static const MediaTables tables = MakeTestTables();
    return tables;
}

// Returns what was read even when the read failed, so callers have to look at missing, which is
// set anew by each call. It points into items, so a temporary table must not be passed.
picojson::object Read(const std::vector<MediaItem>& items, const Bytes& record, int numbered,
                      const MediaItem*& missing) {
    picojson::object out;
    missing =
        ReadMediaItems(items, MediaInfoParser().Parse(record.data(), record.size()), out, numbered);
    return out;
}

picojson::object Json(const std::string& text) {
    picojson::value v;
    // A fatal ASSERT cannot be used here, since it returns without a value and this function has
    // to return one.
    EXPECT_EQ(picojson::parse(v, text), "") << text;
    return v.get<picojson::object>();
}

TEST(MediaTablesTest, ReadTakesEachItemByItsKind) {
    // The items stand in another order than in the table, which shows that they are looked up by
    // id. The bytes 34 12 give 0x1234, so Speed is 4660, and the label loses its trailing space.
    const Bytes record = {0x0C, 0x04, 7,    8,    9,   10,  0x01, 0x01, 0x02, 0x05, 0x02,
                          0x34, 0x12, 0x23, 0x03, 'A', 'B', ' ',  0x30, 0x01, 0x06};
    const MediaItem* missing = nullptr;
    const picojson::object out = Read(TestTables().bank, record, 3, missing);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(picojson::value(out).serialize(),
              R"({"Extra":6,"Kind":2,"Label":"AB","Speed":4660,"Step01":7,"Step02":8,"Step03":9})")
        << "the fourth numbered byte is beyond the count";
}

Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(MediaTablesTest, RequiredItemsFailTheReadOptionalOnesAreLeftOut) {
    const Bytes kind = {0x01, 0x01, 0x02};
    const Bytes speed = {0x05, 0x02, 0x34, 0x12};
    const Bytes steps = {0x0C, 0x03, 7, 8, 9};
    // A text item of length zero is present and reads as an empty string; only an absent item
    // would count as missing.
    const Bytes label = {0x23, 0x00};
    const MediaItem* missing = nullptr;
    picojson::object out = Read(TestTables().bank, Join({kind, speed, steps, label}), 3, missing);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(out.count("Extra"), 0u);
    EXPECT_EQ(out.at("Label").get<std::string>(), "");

    Read(TestTables().bank, Join({speed, steps, label}), 3, missing);
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing->missing, "Not found Kind");

    // A required item without a log line still fails the read.
    out = Read(TestTables().bank, Join({kind, steps, label}), 3, missing);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->id, 0x05);
    EXPECT_EQ(missing->missing, nullptr);
    EXPECT_EQ(out.count("Kind"), 1u) << "items before it stay";

    // Fewer numbered bytes than the model's count: missing, not made up.
    const Bytes shortSteps = Join({kind, speed, {0x0C, 0x02, 7, 8}, label});
    Read(TestTables().bank, shortSteps, 3, missing);
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing->missing, "Not found Step");
    // The same two bytes are enough once the count is 2, so the count passed in decides, not the
    // length of the item.
    Read(TestTables().bank, shortSteps, 2, missing);
    EXPECT_EQ(missing, nullptr) << "a model of two numbered values";
}

TEST(MediaTablesTest, WriteFollowsTheWriteTableOrderWithWriteOnlyAndSeparateItems) {
    // Bank 4 carries the values that need converting: Kind 3.7 is cut to 3, Step03 259 keeps its
    // low byte 3, and Speed 258 is 0x0102 and goes out as 02 01. Step04 lies beyond the count of 3
    // and is ignored.
    const picojson::object request = Json(R"({"4": {"Speed": 258, "Kind": 3.7, "Step01": 1,
        "Step02": 2, "Step03": 259, "Step04": 9, "Load": 5, "MediaName": "LongName",
        "MediaTable": "AQI="}, "2": {"Speed": 1, "Kind": 1, "Step01": 1, "Step02": 1,
        "Step03": 1, "Extra": 6, "Load": 0, "MediaName": "ab"}})");
    std::vector<BankMediaWrite> writes;
    ASSERT_EQ(BankMediaWrite::Decode(request, 4, TestTables(), writes), PIOErr::OK);
    ASSERT_EQ(writes.size(), 2u);
    // The banks come out in ascending order, 2 before 4, although the request names 4 first.
    EXPECT_EQ(writes[0].bank, 2);
    EXPECT_EQ(writes[0].parameters,
              (Bytes{0x0C, 3, 1, 1, 1, 0x01, 1, 1, 0x26, 1, 1, 0x30, 1, 6, 0x05, 2, 1, 0}));
    EXPECT_EQ(writes[0].name, (Bytes{'a', 'b'}));
    // The backup is optional: without a "MediaTable" member it stays unset and the write is still
    // accepted.
    EXPECT_FALSE(writes[0].backup);
    // Without the optional "Extra" its item is left out; the flag has no member.
    EXPECT_EQ(writes[1].parameters,
              (Bytes{0x0C, 3, 1, 2, 3, 0x01, 1, 3, 0x26, 1, 1, 0x05, 2, 2, 1}));
    EXPECT_EQ(writes[1].name, (Bytes{'L', 'o', 'n', 'g'})) << "cut to the name field";
    EXPECT_EQ(writes[1].separate, (std::vector<Bytes>{{0x14, 1, 5}}));
    // "MediaTable" arrives as Base64 text and is kept as the decoded bytes.
    EXPECT_EQ(writes[1].backup, (Bytes{1, 2}));
}

TEST(MediaTablesTest, WriteNeedsEveryRequiredMember) {
    const std::string full = R"("Speed": 1, "Kind": 1, "Step01": 1, "Step02": 1, "Step03": 1,
        "Load": 0, "MediaName": "ab")";
    std::vector<BankMediaWrite> writes;
    // The complete request must pass first; otherwise the refusals below could have another cause
    // than the erased member.
    ASSERT_EQ(BankMediaWrite::Decode(Json(R"({"1": {)" + full + "}}"), 1, TestTables(), writes),
              PIOErr::OK);
    // Covers a plain member, a numbered one, one of the separate items and the name, which is in
    // no item table but is required as well.
    for (const char* key : {"Speed", "Step03", "Load", "MediaName"}) {
        picojson::object bank = Json("{" + full + "}");
        bank.erase(key);
        picojson::object request;
        request["1"] = picojson::value(bank);
        EXPECT_EQ(BankMediaWrite::Decode(request, 1, TestTables(), writes), PIOErr::BadArguments)
            << key;
    }
    // The numbered members are those of the model's count.
    MediaTables two = TestTables();
    two.numbered = 2;
    picojson::object bank = Json("{" + full + "}");
    bank.erase("Step03");
    picojson::object request;
    request["1"] = picojson::value(bank);
    ASSERT_EQ(BankMediaWrite::Decode(request, 1, two, writes), PIOErr::OK);
    // The numbered item is first in the write table, so byte 0 is its id and byte 1 its length,
    // now 2 instead of 3.
    EXPECT_EQ(writes[0].parameters[1], 2);
}

TEST(MediaTablesTest, TablesWithoutItemsReadAndWriteNothing) {
    const MediaTables none;
    const Bytes record = {0x01, 0x01, 0x02};
    const MediaItem* missing = nullptr;
    EXPECT_TRUE(Read(none.bank, record, none.numbered, missing).empty());
    EXPECT_EQ(missing, nullptr);
    std::vector<BankMediaWrite> writes;
    // "Kind" is in no table here, so it is passed over without an error. The bank still gives one
    // write, with no parameters and, unlike with the test tables, no demand for a name.
    ASSERT_EQ(BankMediaWrite::Decode(Json(R"({"1": {"Kind": 1}})"), 1, none, writes), PIOErr::OK);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes[0].parameters.empty());
    EXPECT_FALSE(writes[0].name);
}

}  // namespace
}  // namespace PrinterLib

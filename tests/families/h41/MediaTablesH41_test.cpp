// The H41 rows of the media rules all families share, and the family's own
// write layout.
#include "tests/families/MediaTableRows.h"

#include "families/h41/ModelNames.h"
#include "tests/families/h41/H41Family.h"

namespace mediarows {
namespace {

// These are the thirteen keys Bank() below fills as well; a key added to the family's tables has
// to be added in both places.
const std::set<std::string> kBankKeys = {"BaseMedia",
                                         "PlatenGap",
                                         "DryTime",
                                         "Tension",
                                         "PaperSuction",
                                         "RemoveSkew",
                                         "AfterHeaterTemperature",
                                         "RollSetting",
                                         "PressureRollerLoad",
                                         "MediaName",
                                         "MediaID",
                                         "ColorShadingReduction",
                                         "CarriageMovement"};

INSTANTIATE_TEST_SUITE_P(
    H41, MediaTableRowTest,
    ::testing::Values(Row{"H4100", testutil::H41Family, ModelNameH41, 50, {1, 2}, kBankKeys},
                      Row{"UnknownModel", testutil::H41Family, "", 50, {1, 2}, kBankKeys}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Makes a complete bank. The ten plain settings are all 1, so each gives an item ending in 01 01,
// and only the base media, the ID and the name vary between tests.
picojson::object Bank(double mediaId, double baseMedia, const std::string& name) {
    picojson::object bank;
    for (const char* key :
         {"PlatenGap", "DryTime", "Tension", "PaperSuction", "RemoveSkew", "AfterHeaterTemperature",
          "RollSetting", "PressureRollerLoad", "ColorShadingReduction", "CarriageMovement"}) {
        bank[key] = picojson::value(1.0);
    }
    bank["BaseMedia"] = picojson::value(baseMedia);
    bank["MediaID"] = picojson::value(mediaId);
    bank["MediaName"] = picojson::value(name);
    return bank;
}

TEST(MediaTablesH41Test, WriteIsTheItemsInOrderAndTheNameField) {
    picojson::object request;
    // 258 is 0x0102, whose two bytes differ, so their order shows in the result. The name is ten
    // characters longer than its field.
    request["3"] = picojson::value(Bank(258, 258, std::string(70, 'm')));
    std::vector<PrinterLib::BankMediaWrite> writes;
    const auto& tables = testutil::H41Family().Media(ModelNameH41);
    ASSERT_EQ(PrinterLib::BankMediaWrite::Decode(request, 50, tables, writes), PIOErr::OK);
    ASSERT_EQ(writes.size(), 1u);
    // Each item is a number, a length and that many bytes. Item 01 holds 02, the low byte of base
    // media 258, and the 01 in item 26 equals its high byte. Item 24 holds the media ID in four
    // bytes, low byte first: 02 01 00 00.
    const std::vector<unsigned char> expected = {
        0x01, 0x01, 0x02, 0x03, 0x01, 0x01, 0x04, 0x01, 0x01, 0x06, 0x01, 0x01, 0x07, 0x01,
        0x01, 0x08, 0x01, 0x01, 0x0B, 0x01, 0x01, 0x11, 0x01, 0x01, 0x14, 0x01, 0x01, 0x24,
        0x04, 0x02, 0x01, 0x00, 0x00, 0x26, 0x01, 0x01, 0x4A, 0x01, 0x01, 0x4B, 0x01, 0x01};
    EXPECT_EQ(writes[0].parameters, expected);
    // The name is kept apart from the items, cut from 70 to 60 bytes. The bank has no MediaTable,
    // hence no backup.
    ASSERT_TRUE(writes[0].name.has_value());
    EXPECT_EQ(*writes[0].name, std::vector<unsigned char>(60, 'm'));
    EXPECT_FALSE(writes[0].backup.has_value());
}

// The bank is complete but for the number in MediaName, so nothing else can be the reason for the
// refusal.
TEST(MediaTablesH41Test, NameMustBeText) {
    picojson::object bank = Bank(1, 1, "x");
    bank["MediaName"] = picojson::value(5.0);
    picojson::object request;
    request["1"] = picojson::value(bank);
    std::vector<PrinterLib::BankMediaWrite> writes;
    EXPECT_EQ(PrinterLib::BankMediaWrite::Decode(request, 50,
                                                 testutil::H41Family().Media(ModelNameH41), writes),
              PIOErr::BadArguments);
}

}  // namespace
}  // namespace mediarows

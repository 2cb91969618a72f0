// The K27 rows of the media rules all families share, and the checks its
// tables add to a media-settings request.
#include "tests/families/MediaTableRows.h"

#include "families/k27/ModelNames.h"
#include "tests/families/k27/K27Family.h"

namespace mediarows {
namespace {

// The twelve keys a K27 bank has; FullBank() below fills the same twelve.
const std::set<std::string> kK2700BankKeys = {
    "BaseMedia",       "PlatenGap",    "DryTime",    "DryTimeforPage",
    "Tension",         "PaperSuction", "RemoveSkew", "WindingUpTension",
    "PreventSticking", "MediaName",    "MediaID",    "ColorShadingReduction"};

// The family is passed as a function, not as an object. An empty model name must give the same ten
// banks, base media and keys as the known models. The last argument names the tests, and since
// GoogleTest takes only letters, digits and underscores there, a row name must keep to those.
INSTANTIATE_TEST_SUITE_P(
    K27, MediaTableRowTest,
    ::testing::Values(
        Row{"K2700", testutil::K27Family, ModelNameK27, 10, {1, 2, 4}, kK2700BankKeys},
        Row{"K2700H_OrVi", testutil::K27Family, ModelNameK27H_OrVi, 10, {1, 2, 4}, kK2700BankKeys},
        Row{"UnknownModel", testutil::K27Family, "", 10, {1, 2, 4}, kK2700BankKeys}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

picojson::object FullBank() {
    picojson::object bank;
    const char* keys[] = {"BaseMedia",        "PlatenGap",       "DryTime",
                          "Tension",          "PaperSuction",    "RemoveSkew",
                          "WindingUpTension", "PreventSticking", "ColorShadingReduction"};
    // The values follow the order of the keys, from 1 for BaseMedia to 9 for
    // ColorShadingReduction, so a value that lands in the wrong item shows up.
    double v = 1;
    for (const char* key : keys) bank[key] = picojson::value(v++);
    // 300 and 70000 need more than one byte, which makes the byte order visible in the encoded
    // field.
    bank["DryTimeforPage"] = picojson::value(300.0);
    bank["MediaID"] = picojson::value(70000.0);
    bank["MediaName"] = picojson::value("Paper");
    return bank;
}

// Wraps the bank as number 2 of a ten-bank request, so a successful decode leaves its write in
// writes[0]. The tables are those of the empty model name.
PIOErr Decode(const picojson::object& bank, std::vector<PrinterLib::BankMediaWrite>& writes) {
    picojson::object request;
    request["2"] = picojson::value(bank);
    return PrinterLib::BankMediaWrite::Decode(request, 10, testutil::K27Family().Media(""), writes);
}

TEST(MediaTablesK27Test, ParameterFieldIsFortyBytesInItemOrder) {
    std::vector<PrinterLib::BankMediaWrite> writes;
    ASSERT_EQ(Decode(FullBank(), writes), PIOErr::OK);
    // Each item is its number, its length and its value, low byte first: 300 is 012Ch and becomes
    // 2C 01, and 70000 is 11170h and becomes 70 11 01 00. Ten items of three bytes, one of four
    // and one of six make 40. Items go by number, not by the order of the keys, and 26h is written
    // although no key in FullBank() is its own.
    const std::vector<std::uint8_t> expected = {
        0x01, 1, 1,    0x03, 1,    2,    0x04, 1, 3,    0x05, 2, 0x2C, 0x01, 0x06,
        1,    4, 0x07, 1,    5,    0x08, 1,    6, 0x13, 1,    7, 0x17, 1,    8,
        0x24, 4, 0x70, 0x11, 0x01, 0,    0x26, 1, 1,    0x4A, 1, 9};
    EXPECT_EQ(writes[0].parameters, expected);
    EXPECT_EQ(writes[0].parameters.size(), 40u);
    // The name is kept apart from the parameters, unpadded; the filling to 60 bytes happens when
    // the command is built.
    ASSERT_TRUE(writes[0].name);
    EXPECT_EQ(*writes[0].name, (std::vector<std::uint8_t>{'P', 'a', 'p', 'e', 'r'}));
}

TEST(MediaTablesK27Test, NumbersMustFitTheirWidth) {
    struct Case {
        const char* key;
        double value;
        PIOErr result;
    };
    // The limits are those of one, two and four unsigned bytes, each tried at its largest value
    // and one above. A double holds 4294967296 exactly, so the last case is not blurred by
    // rounding.
    const Case cases[] = {
        {"PlatenGap", 255, PIOErr::OK},
        {"PlatenGap", 255.9, PIOErr::OK},  // the fraction is dropped
        {"PlatenGap", 256, PIOErr::BadArguments},
        {"PlatenGap", -1, PIOErr::BadArguments},
        {"DryTimeforPage", 65535, PIOErr::OK},
        {"DryTimeforPage", 65536, PIOErr::BadArguments},
        {"MediaID", 4294967295.0, PIOErr::OK},
        {"MediaID", 4294967296.0, PIOErr::BadArguments},
    };
    for (const Case& c : cases) {
        // Starting from a full, valid bank leaves the replaced key as the sole cause of a refusal.
        picojson::object bank = FullBank();
        bank[c.key] = picojson::value(c.value);
        std::vector<PrinterLib::BankMediaWrite> writes;
        EXPECT_EQ(Decode(bank, writes), c.result) << c.key << " " << c.value;
    }
}

TEST(MediaTablesK27Test, NameIsCutToSixtyBytesOnACodePointBoundary) {
    struct Case {
        std::string name;
        std::size_t bytes;
    };
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    // The limit counts bytes, not characters. 59 letters and the euro sign make 62, so the whole
    // sign is dropped and 59 remain; 57 letters and the sign make exactly 60 and stay. An empty
    // name is valid and gives a name of no bytes, unlike a missing one.
    const Case cases[] = {
        {std::string(70, 'n'), 60},        {std::string(60, 'n'), 60},
        {std::string(59, 'n') + euro, 59},  // the code point would end at 62
        {std::string(57, 'n') + euro, 60}, {"", 0},
    };
    for (const Case& c : cases) {
        picojson::object bank = FullBank();
        bank["MediaName"] = picojson::value(c.name);
        std::vector<PrinterLib::BankMediaWrite> writes;
        ASSERT_EQ(Decode(bank, writes), PIOErr::OK);
        ASSERT_TRUE(writes[0].name);
        EXPECT_EQ(writes[0].name->size(), c.bytes) << c.name;
        // What remains must be the start of the given name, unchanged.
        EXPECT_EQ(std::string(writes[0].name->begin(), writes[0].name->end()),
                  c.name.substr(0, c.bytes));
    }
}

TEST(MediaTablesK27Test, MissingNameOrNumberIsABadRequest) {
    // A bank without "reset" has to be complete: there is no default for a missing key, be it the
    // name or a number of one or four bytes.
    for (const char* key : {"MediaName", "ColorShadingReduction", "WindingUpTension", "MediaID"}) {
        picojson::object bank = FullBank();
        bank.erase(key);
        std::vector<PrinterLib::BankMediaWrite> writes;
        EXPECT_EQ(Decode(bank, writes), PIOErr::BadArguments) << key;
    }
    picojson::object bank = FullBank();
    // A name of the wrong type is refused like a missing one; the number is not turned into text.
    bank["MediaName"] = picojson::value(5.0);
    std::vector<PrinterLib::BankMediaWrite> writes;
    EXPECT_EQ(Decode(bank, writes), PIOErr::BadArguments);
}

}  // namespace
}  // namespace mediarows

/*
 * Checks the K58 status sheet table and the sequence that gathers it from a printer. The decoding
 * tests build item bytes with Item, run them through the table's category with Decode, and look at
 * the JSON stored under keys such as "04h". The gathering test then drives the whole path against
 * a simulated printer for each model name, checking the requests sent, the categories kept and the
 * log.
 */
#include "families/k58/StatusSheetK58.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "families/k58/ModelNames.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Looks the category up in the real K58 table, so a change to the table shows in these tests. A
// code that is not in it fails the test and returns a null value.
picojson::value Decode(std::uint8_t category, const Bytes& field) {
    for (const StatusSheetCategory& c : K58StatusSheetTable()) {
        if (c.code != category) continue;
        picojson::object items;
        EXPECT_EQ(StatusSheet::DecodeCategory(field, c, items), StatusSheet::ItemResult::kDecoded);
        return picojson::value(items);
    }
    ADD_FAILURE() << "no category " << int(category);
    return picojson::value();
}

// Builds id, length, data. The length is a single byte, so the data must stay within 255 bytes;
// the longest here is 8 * 9 = 72.
Bytes Item(std::uint8_t id, const Bytes& data) {
    Bytes item = {id, static_cast<std::uint8_t>(data.size())};
    item.insert(item.end(), data.begin(), data.end());
    return item;
}

// The codes skip 0x02, so a category's position in the table is not its code.
TEST(StatusSheetK58Test, SevenCategoriesInOrder) {
    std::vector<int> codes, counts;
    for (const StatusSheetCategory& c : K58StatusSheetTable()) {
        codes.push_back(c.code);
        counts.push_back(static_cast<int>(c.items.size()));
    }
    EXPECT_EQ(codes, std::vector<int>({0x00, 0x01, 0x03, 0x04, 0x05, 0x06, 0x07}));
    EXPECT_EQ(counts, std::vector<int>({8, 32, 1, 11, 1, 1, 2}));
}

TEST(StatusSheetK58Test, EightElementItemsComeInPairsFromTheEnd) {
    // Pairs are taken from the end but keep their inner order: 1 to 8 becomes 7,8 then 5,6 then
    // 3,4 then 1,2. With seven bytes the value is null rather than a shorter list.
    EXPECT_EQ(
        Decode(0x04, Item(0x04, {1, 2, 3, 4, 5, 6, 7, 8})).get("04h").get("value").serialize(),
        "[7,8,5,6,3,4,1,2]");
    EXPECT_TRUE(Decode(0x04, Item(0x04, {1, 2, 3, 4, 5, 6, 7}))
                    .get("04h")
                    .get("value")
                    .is<picojson::null>());
    Bytes texts;
    // Eight texts of nine equal letters, a to h; the first letter of each result is enough to show
    // the order.
    for (char c = 'a'; c < 'a' + 8; ++c) texts.insert(texts.end(), 9, static_cast<std::uint8_t>(c));
    const picojson::value names = Decode(0x04, Item(0x01, texts)).get("01h").get("value");
    ASSERT_TRUE(names.is<picojson::array>());
    std::string order;
    for (const picojson::value& name : names.get<picojson::array>()) order += name.to_str()[0];
    EXPECT_EQ(order, "ghefcdab");
}

TEST(StatusSheetK58Test, FamilyTypesAndMissingDescriptors) {
    // Three items in one field: 0xFE, 0xFF is a signed word, low byte first, so -2; 0x02 reads as
    // true; item 06h gets a null value but keeps its byte as the raw text "01".
    const picojson::value one = Decode(0x01, [] {
        Bytes field = Item(0x12, {0xFE, 0xFF});
        const Bytes flag = Item(0x50, {0x02}), old = Item(0x06, {0x01});
        field.insert(field.end(), flag.begin(), flag.end());
        field.insert(field.end(), old.begin(), old.end());
        return field;
    }());
    EXPECT_EQ(one.get("12h").get("value").get<double>(), -2);
    EXPECT_TRUE(one.get("50h").get("value").get<bool>());
    EXPECT_TRUE(one.get("06h").get("value").is<picojson::null>());
    EXPECT_EQ(one.get("06h").get("rawValue").to_str(), "01");
    EXPECT_EQ(Decode(0x07, Item(0x01, {1, 0, 2, 0, 3, 0})).get("01h").get("value").serialize(),
              "[1,2,3]");
    EXPECT_TRUE(Decode(0x07, Item(0x03, {1})).get("03h").get("value").is<picojson::null>());
}

// An unsupported model is expected to send nothing, hence the request count beside the result.
struct GatherCase {
    const char* model;
    PIOErr result;
    std::size_t requests;
};

class StatusSheetK58GatherTest : public ::testing::TestWithParam<GatherCase> {};

TEST_P(StatusSheetK58GatherTest, AsksTheSevenCategoriesOfEitherModel) {
    simtest::SimulatedPrinter printer({"k58_printer", "k58_status_sheet"}, GetParam().model);
    // Category 5 is answered with NA. That must not end the gathering: the result stays OK,
    // categories 6 and 7 are still asked, and only "05h" is absent from the six kept.
    printer.sim.Command(R"({"cmd":"status_sheet","category":5,"answers":[{"kind":"na"}]})");
    picojson::object out;
    EXPECT_EQ(
        printer.sequence->GatherStatusSheet(*printer.io, printer.info, *printer.spec, {}, out),
        GetParam().result);
    const std::vector<Bytes> sent = printer.D4Commands();
    ASSERT_EQ(sent.size(), GetParam().requests);
    if (sent.empty()) return;
    std::vector<int> categories;
    for (const Bytes& c : sent) {
        // Requests differ in their last byte alone, which is the category code.
        EXPECT_EQ(Bytes(c.begin(), c.end() - 1), Bytes({'s', 's', 0x02, 0x00, 0x01}));
        categories.push_back(c.back());
    }
    EXPECT_EQ(categories, std::vector<int>({0, 1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(out.size(), 6u);
    EXPECT_FALSE(out.count("05h"));
    EXPECT_EQ(picojson::value(out).get("04h").get("04h").get("value").serialize(),
              "[7,8,5,6,3,4,1,2]");
    EXPECT_TRUE(printer.log.Has("GetCategoryInfo", "error ReplyResult NA")) << printer.log.Text();
    EXPECT_FALSE(printer.log.Has("GetCategoryInfo", "Request:")) << printer.log.Text();
}

INSTANTIATE_TEST_SUITE_P(Models, StatusSheetK58GatherTest,
                         ::testing::Values(GatherCase{ModelNameK58, PIOErr::OK, 7},
                                           GatherCase{ModelNameK63, PIOErr::OK, 7},
                                           GatherCase{"", PIOErr::PrinterNotSupported, 0}),
                         [](const ::testing::TestParamInfo<GatherCase>& info) {
                             // The empty name is handled first because substr(9, 3) throws on a
                             // string shorter than nine characters, and googletest needs a
                             // nonempty name for each case.
                             const std::string model = info.param.model;
                             return model.empty() ? std::string("empty") : model.substr(9, 3);
                         });

}  // namespace
}  // namespace PrinterLib

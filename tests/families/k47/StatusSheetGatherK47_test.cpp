// "GatherStatusSheet" of the K47 program against the simulated printer of
// tests/sim/k47_status_sheet.py, which answers every category of the family
// with its default items unless scripted otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterLib/VerrinSequence.h"
#include "families/k47/ModelNames.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Commands = std::vector<Bytes>;

// Builds the exact traffic one gather should produce, as one request for each category code. The
// bytes 0x02 0x00 give the length of what follows, 0x01 and the code, so category 04h reads 's'
// 's' 02 00 01 04. The tests compare whole vectors, so the order of the codes matters as much as
// their values.
Commands FamilyRequests() {
    Commands out;
    for (std::uint8_t code : {0x00, 0x01, 0x03, 0x04, 0x07}) {
        out.push_back({'s', 's', 0x02, 0x00, 0x01, code});
    }
    return out;
}

picojson::value Json(const char* text) {
    picojson::value v;
    // picojson::parse returns an empty string on success. A malformed literal is reported here
    // with its text, but the caller still goes on with v.
    EXPECT_EQ(picojson::parse(v, text), "") << text;
    return v;
}

class StatusSheetGatherTest : public ::testing::Test {
protected:
    // The default argument lets TEST_F build the fixture without arguments, while a derived
    // fixture can pass another model name.
    explicit StatusSheetGatherTest(const std::string& model = ModelNameK47)
        : printer({"k47_status_sheet"}, model) {}

    PIOErr Gather() {
        return printer.sequence->GatherStatusSheet(*printer.io, printer.info, *printer.spec, {},
                                                   out);
    }
    // Looking up an absent category inserts a null entry into out, and get() on a null value
    // raises an error. Check sizes and absence before calling this, or those checks see the
    // inserted entry.
    const picojson::value& Item(const char* category, const char* item) {
        return out[category].get(item);
    }

    simtest::SimulatedPrinter printer;
    picojson::object out;
};

TEST_F(StatusSheetGatherTest, AsksForTheFiveCategoriesInOrderAndDecodesTheirItems) {
    EXPECT_EQ(Gather(), PIOErr::OK);

    EXPECT_EQ(printer.D4Commands(), FamilyRequests());
    ASSERT_EQ(out.size(), 5u);
    // The raw bytes are one binary number per date part: 18 05 1F 0D 2D 00 is 24, 5, 31, 13, 45,
    // 0, which gives 240531134500.
    EXPECT_EQ(Item("00h", "01h"), Json(R"({"rawValue":"18051F0D2D00","value":"240531134500"})"));
    EXPECT_EQ(Item("00h", "03h").get("value"), picojson::value("SIM0000001"));
    EXPECT_EQ(Item("00h", "07h").get("value"), picojson::value("192.168.001.010"));
    EXPECT_EQ(Item("01h", "01h").get("value"), picojson::value(4660.0));
    EXPECT_EQ(Item("01h", "04h").get("value"), picojson::value(true));
    EXPECT_EQ(Item("01h", "4Eh").get("value"), picojson::value(7.0));
    EXPECT_EQ(Item("01h", "51h").get("value"), picojson::value(-2.0));
    // Items listed with a count of 0 decode to an array, whatever their element type.
    EXPECT_EQ(Item("04h", "01h").get("value"), Json(R"(["CLEANING","NOZZLE"])"));
    EXPECT_EQ(Item("04h", "04h").get("value"), Json("[1,2,3]"));
    EXPECT_EQ(Item("07h", "01h").get("value"), Json("[1,2]"));
    EXPECT_TRUE(printer.log.MessagesOf("GetCategoryInfo").empty());
}

TEST_F(StatusSheetGatherTest, CategoryTheFirmwareRefusesIsLeftOut) {
    printer.sim.Command(R"({"cmd":"status_sheet","category":3,"answers":[{"kind":"na"}]})");

    EXPECT_EQ(Gather(), PIOErr::OK);

    EXPECT_EQ(printer.D4Commands(), FamilyRequests());
    EXPECT_EQ(out.size(), 4u);
    // Uses count() because Item() would create the missing category.
    EXPECT_FALSE(out.count("03h"));
    const auto lines = printer.log.MessagesOf("GetCategoryInfo");
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("Parse error ReplyResult NA. Request: ", 0), 0u) << lines[0];
}

TEST_F(StatusSheetGatherTest, EveryRequestTimingOutFails) {
    printer.sim.Fault("d4", "drop");

    EXPECT_EQ(Gather(), PIOErr::PrinterReply);

    EXPECT_TRUE(out.empty());
    // Five log lines show that a timeout does not stop the remaining requests from being tried.
    EXPECT_EQ(printer.log.MessagesOf("GetCategoryInfo"),
              std::vector<std::string>(5, "error PIOErr::PrinterReply"));
}

TEST_F(StatusSheetGatherTest, ModelWithoutASheetIsNotSupportedAndNothingIsSent) {
    // The last name differs from the K47 name only by its lower-case "series", so names must match
    // exactly. Only info is changed here, which shows that the gather takes the model from there.
    for (const char* model : {"", "ZELKO VT-K2700 Series", "ZELKO VT-K4700 series"}) {
        printer.info.SetModelName(zelko::String(model));
        EXPECT_EQ(Gather(), PIOErr::PrinterNotSupported) << model;
    }
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_TRUE(out.empty());
}

class StatusSheetGatherD47Test : public StatusSheetGatherTest {
protected:
    StatusSheetGatherD47Test() : StatusSheetGatherTest(ModelNameD47) {}
};

TEST_F(StatusSheetGatherD47Test, ItemsTheD47DoesNotDescribeKeepOnlyTheirBytes) {
    EXPECT_EQ(Gather(), PIOErr::OK);

    EXPECT_EQ(printer.D4Commands(), FamilyRequests());
    // The simulated printer still sends 4Eh and 50h, but the D47 table has no row for them. Their
    // bytes are therefore reported with a null value instead of being dropped.
    EXPECT_EQ(Item("01h", "4Eh"), Json(R"({"rawValue":"07","value":null})"));
    EXPECT_EQ(Item("01h", "50h"), Json(R"({"rawValue":"02","value":null})"));
    EXPECT_EQ(Item("01h", "4Dh").get("value"), picojson::value(123456.0));
}

}  // namespace
}  // namespace PrinterLib

/*
 * Checks how a StatusSheet asks a simulated printer for status categories and turns the answers
 * into JSON members. A test scripts the answers, then calls Gather for a whole table or
 * GetCategoryInfo for one category, and compares the result code, the commands sent, the decoded
 * members and the log lines. Answers must be scripted before the call that uses them. The tests
 * pin one rule above all: a failed category is left out, and Gather fails only when no category
 * succeeded.
 */
#include "PrinterLib/StatusSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Base64.h"
#include "tests/PrinterLib/SimulatedPrinter.h"

namespace PrinterLib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Commands = std::vector<Bytes>;

// A sheet that owns its table; the exchange is the base's.
class TableSheet : public StatusSheet {
public:
    // The base is handed table_ before that member is constructed, so its constructor may bind the
    // reference but must not read the table.
    explicit TableSheet(StatusSheetTable table) : StatusSheet(table_), table_(std::move(table)) {}

private:
    StatusSheetTable table_;
};

// Only the last byte varies, so a list of expected commands reads as the list of categories asked,
// in order.
Bytes Request(std::uint8_t category) { return {'s', 's', 0x02, 0x00, 0x01, category}; }

// One unsigned byte per item 01h, so a category's decoding shows which
// descriptor was used.
StatusSheetCategory Category(std::uint8_t code, std::int32_t type = 1) {
    // The type decides the JSON value: for the item byte 05h, type 1 gives the number 5 and type 8
    // gives true.
    return {code, {{0x01, type, 1, 1, 0}}};
}

class StatusSheetTest : public ::testing::Test {
protected:
    // Scripts a category's answers (see tests/sim/k47_status_sheet.py).
    void Script(int category, const std::string& answers) {
        const picojson::object r =
            printer.sim.Command(R"({"cmd":"status_sheet","category":)" + std::to_string(category) +
                                R"(,"answers":)" + answers + "}");
        // A fatal assertion in a helper leaves only the helper: after a refused script the test
        // body still runs on, though the test is marked failed.
        ASSERT_TRUE(r.count("ok") && r.at("ok").get<bool>());
    }
    static std::string Items(const Bytes& items) {
        return R"([{"kind":"items","items":")" + snmptest::Hex(items) + R"("}])";
    }
    // Results go to the fixture's `out`, which is not cleared between calls, so a second Gather in
    // one test adds to what the first one left.
    PIOErr Gather(StatusSheet& sheet, int filter = StatusSheet::kEveryCategory) {
        return sheet.Gather(*printer.io, *printer.spec, out, filter);
    }
    // Narrowed to GetCategoryInfo, so lines logged under other names cannot upset the exact
    // comparisons.
    std::vector<std::string> Lines() { return printer.log.MessagesOf("GetCategoryInfo"); }

    simtest::SimulatedPrinter printer{{"k47_status_sheet"}};
    picojson::object out;
};

TEST_F(StatusSheetTest, RefusedCategoryIsLeftOutWithTheParseErrorLine) {
    TableSheet sheet({Category(0x00), Category(0x01), Category(0x03)});
    Script(0x03, Items({0x01, 0x01, 0x2A}));
    Script(0x01, R"([{"kind":"na"}])");

    EXPECT_EQ(Gather(sheet), PIOErr::OK);

    // The extra parentheses keep the commas of the braced list from being taken as macro argument
    // separators; one-element lists do without them.
    EXPECT_EQ(printer.D4Commands(), (Commands{Request(0x00), Request(0x01), Request(0x03)}));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out.count("00h"));
    EXPECT_EQ(out["03h"].get("01h").get("value").get<double>(), 42);
    EXPECT_EQ(out["03h"].get("01h").get("rawValue").get<std::string>(), "2A");
    const std::string request = Base64Encode(Request(0x01), 0, nullptr, false);
    const std::string reply = Base64Encode(simtest::Bytes("ss:NA;\x0c"), 0, nullptr, false);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Parse error ReplyResult NA. Request: " + request +
                                                " Reply: " + reply});
    // The reply has seven bytes, one more than a multiple of three, so padded Base64 would end in
    // "==". Its absence shows that the logged form is unpadded.
    EXPECT_EQ(reply.find('='), std::string::npos);
}

TEST_F(StatusSheetTest, NoCategoryAnsweredLeavesTheOutputAsItWas) {
    TableSheet sheet({Category(0x00), Category(0x01), Category(0x03)});
    out["kept"] = picojson::value("before");
    // The fault hits the channel itself, so all three categories fail without a script for each.
    printer.sim.Fault("d4", "drop");

    EXPECT_EQ(Gather(sheet), PIOErr::PrinterReply);

    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out["kept"].get<std::string>(), "before");
    // Three lines for three categories: a failure does not end the loop over the table.
    EXPECT_EQ(Lines(), std::vector<std::string>(3, "error PIOErr::PrinterReply"));
}

TEST_F(StatusSheetTest, SilentOrCutCategoryIsLeftOutAndTheOthersStay) {
    TableSheet sheet({Category(0x00), Category(0x01), Category(0x03), Category(0x04)});
    Script(0x01, R"([{"kind":"silent"}])");
    Script(0x03, R"([{"kind":"truncated","items":"010105"}])");

    EXPECT_EQ(Gather(sheet), PIOErr::OK);

    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out.count("00h") && out.count("04h"));
    // The silent category's time-out is logged; a cut item is not.
    EXPECT_EQ(Lines(), std::vector<std::string>{"error PIOErr::PrinterReply"});
}

TEST_F(StatusSheetTest, FilterAsksOnlyUntilACategoryOfItsCodeSucceeds) {
    // Both entries of code 03h would match the filter. The different types show which of them
    // decoded the answer: the number 5 can only come from the first.
    TableSheet sheet({Category(0x00), Category(0x03, 1), Category(0x03, 8)});
    Script(0x03, Items({0x01, 0x01, 0x05}));

    EXPECT_EQ(Gather(sheet, 3), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(), Commands{Request(0x03)});
    EXPECT_EQ(out["03h"].get("01h").get("value").get<double>(), 5);
}

TEST_F(StatusSheetTest, FilterGoesOnToTheNextCategoryOfItsCodeAfterAFailure) {
    TableSheet sheet({Category(0x00), Category(0x03, 1), Category(0x03, 8)});
    // Answers are used in order: the first request is refused, and the second gets the items.
    Script(0x03, R"([{"kind":"na"},{"kind":"items","items":"010105"}])");

    EXPECT_EQ(Gather(sheet, 3), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(), (Commands{Request(0x03), Request(0x03)}));
    // True rather than 5 shows that the second entry's type 8 was used, not the type of the entry
    // that failed.
    EXPECT_EQ(out["03h"].get("01h").get("value"), picojson::value(true));
}

TEST_F(StatusSheetTest, FilterWithoutASuccessOrAMatchFails) {
    TableSheet sheet({Category(0x00), Category(0x03)});
    Script(0x03, R"([{"kind":"na"}])");
    EXPECT_EQ(Gather(sheet, 3), PIOErr::PrinterReply);
    EXPECT_EQ(Gather(sheet, 5), PIOErr::PrinterReply);
    // One request after two calls: filter 3 asked its category once, and filter 5 matched nothing
    // and so sent nothing.
    EXPECT_EQ(printer.D4Commands(), Commands{Request(0x03)});
    EXPECT_TRUE(out.empty());
}

TEST_F(StatusSheetTest, CategoryKeysHaveTwoUpperCaseDigitsAndAnEmptyFieldCounts) {
    TableSheet sheet({Category(0x07), Category(0xAB)});
    // An answer without items is still a success, which gives an empty object under "07h" instead
    // of a missing member.
    Script(0x07, Items({}));
    Script(0xAB, Items({0x01, 0x01, 0x00}));

    EXPECT_EQ(Gather(sheet), PIOErr::OK);

    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out["07h"], picojson::value(picojson::object()));
    EXPECT_EQ(out["ABh"].get("01h").get("value").get<double>(), 0);
}

TEST_F(StatusSheetTest, MemberAlreadyInTheOutputIsNotReplaced) {
    TableSheet sheet({Category(0x00), Category(0x01)});
    // The category is still gathered, but inserting its entry must not overwrite a key the caller
    // already filled.
    out["00h"] = picojson::value("earlier");

    EXPECT_EQ(Gather(sheet), PIOErr::OK);
    EXPECT_EQ(out["00h"].get<std::string>(), "earlier");
    EXPECT_TRUE(out["01h"].is<picojson::object>());
}

TEST_F(StatusSheetTest, SheetWithoutCategoriesSendsNothing) {
    StatusSheet base;
    TableSheet empty({});
    EXPECT_EQ(Gather(base), PIOErr::PrinterReply);
    EXPECT_EQ(Gather(empty), PIOErr::PrinterReply);
    EXPECT_TRUE(printer.D4Commands().empty());
    EXPECT_TRUE(out.empty());
}

// A family's sheet needs no exchange of its own: the base runs it.
TEST_F(StatusSheetTest, BaseRunsTheCategoryRequest) {
    StatusSheet base;
    Script(0x07, Items({0x01, 0x01, 0x2A}));
    // The value must start as an object, because the call adds the decoded items to it; the empty
    // name is replaced by the category key.
    StatusSheet::Entry entry("", picojson::value(picojson::object()));
    EXPECT_EQ(base.GetCategoryInfo(*printer.io, *printer.spec, Category(0x07), entry), PIOErr::OK);
    EXPECT_EQ(printer.D4Commands(), Commands{Request(0x07)});
    EXPECT_EQ(entry.first, "07h");
    EXPECT_EQ(entry.second.get("01h").get("value").get<double>(), 42);

    const StatusSheetTable table{Category(0x07)};
    StatusSheet ofTable(table);
    // Comparing addresses shows that the sheet refers to the caller's table instead of copying it,
    // so the table has to outlive the sheet.
    EXPECT_EQ(&ofTable.GetCategoryTable(), &table);
    // The script's single answer was already used by the direct call above and is served again
    // here.
    EXPECT_EQ(Gather(ofTable), PIOErr::OK);
    EXPECT_EQ(out["07h"].get("01h").get("value").get<double>(), 42);
}

TEST_F(StatusSheetTest, ItemThatGivesUpTheCategoryFailsIt) {
    TableSheet sheet({Category(0x00)});
    Script(0x00, R"([{"kind":"truncated","items":"010105"}])");
    StatusSheet::Entry entry("", picojson::value(picojson::object()));
    // Called directly, the cut item's own result is visible; Gather would hide it behind its
    // overall result. Unlike a time-out, it leaves no log line.
    EXPECT_EQ(sheet.GetCategoryInfo(*printer.io, *printer.spec, Category(0x00), entry),
              PIOErr::BadArguments);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(StatusSheetTest, EntryThatIsNoObjectSendsNothing) {
    TableSheet sheet({Category(0x00)});
    // A default picojson value is null, not an object. The call has to notice this before the
    // exchange, hence no command.
    StatusSheet::Entry entry("", picojson::value());
    EXPECT_EQ(sheet.GetCategoryInfo(*printer.io, *printer.spec, Category(0x00), entry),
              PIOErr::NotImplemented);
    EXPECT_TRUE(printer.D4Commands().empty());
}

}  // namespace
}  // namespace PrinterLib

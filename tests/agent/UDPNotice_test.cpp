/*
 * Checks the XML notices that MediaText and BankText build from a printer's serial and a parsed
 * JSON object of changes. A true result comes with the whole document in the output string; a
 * false one means the changes hold no usable value, being absent or of the wrong type.
 */
#include "agent/UDPNotice.h"

#include <gtest/gtest.h>

namespace {

picojson::object Parse(const std::string& json) {
    picojson::value v;
    picojson::parse(v, json);
    return v.get<picojson::object>();
}

TEST(UDPNoticeTest, MediaNoticeListsTheNumbersWithoutSpaces) {
    struct Case {
        const char* changes;
        const char* list;
    };
    // Numbers take the six significant digits of a default stream, so 1234567 becomes 1.23457e+06.
    // An empty list still makes a notice, with an empty element.
    const Case cases[] = {
        {R"({"media": [1, 12]})", "1,12"},
        {R"({"media": [3]})", "3"},
        {R"({"media": [2.5, 1234567]})", "2.5,1.23457e+06"},
        {R"({"media": []})", ""},
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_TRUE(UDPNotice::MediaText("SER1", Parse(c.changes), text)) << c.changes;
        EXPECT_EQ(text, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><data><serial>SER1"
                                    "</serial><updatedMediaNo>") +
                            c.list + "</updatedMediaNo></data>")
            << c.changes;
    }
}

TEST(UDPNoticeTest, NoMediaNoticeWithoutAListOfNumbers) {
    // One element that is not a number refuses the whole list; the 1 before it is not sent alone.
    for (const char* changes :
         {R"({})", R"({"media": 3})", R"({"media": [1, "2"]})", R"({"media": [1, null]})"}) {
        // The preset text shows that a refused call leaves its output untouched.
        std::string text = "unchanged";
        EXPECT_FALSE(UDPNotice::MediaText("SER1", Parse(changes), text)) << changes;
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(UDPNoticeTest, BankNoticeCarriesTheCurrentBank) {
    std::string text;
    ASSERT_TRUE(UDPNotice::BankText("SER1", Parse(R"({"currentBank": 2})"), text));
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><serial>SER1</serial>"
              "<currentBankNo>2</currentBankNo></data>");
    for (const char* bank : {R"({})", R"({"currentBank": "2"})", R"({"currentBank": null})"}) {
        EXPECT_FALSE(UDPNotice::BankText("SER1", Parse(bank), text)) << bank;
    }
}

TEST(UDPNoticeTest, MarkupInTheSerialStaysText) {
    std::string text;
    ASSERT_TRUE(UDPNotice::BankText("A<b>&c", Parse(R"({"currentBank": 1})"), text));
    // Escaping keeps a serial from opening or closing elements of the notice.
    EXPECT_NE(text.find("<serial>A&lt;b&gt;&amp;c</serial>"), std::string::npos) << text;
}

}  // namespace

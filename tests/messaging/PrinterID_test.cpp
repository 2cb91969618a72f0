/*
 * Checks how PrinterID reads its serial and name from the object under "printerID" and writes the
 * same shape back. The serial must be a string for FromJson to succeed; the name is optional.
 */
#include "messaging/PrinterID.h"

#include <gtest/gtest.h>

namespace {

// The text must hold a JSON object, since get<picojson::object>() accepts no other type.
picojson::object Parse(const std::string& text) {
    picojson::value v;
    const std::string err = picojson::parse(v, text);
    EXPECT_TRUE(err.empty()) << err;
    return v.get<picojson::object>();
}

TEST(PrinterIDTest, ReadsSerialAndName) {
    Verrin::PrinterID id;
    ASSERT_TRUE(id.FromJson(Parse(R"({"printerID":{"serial":"X1","name":"caf\u00e9"}})")));
    EXPECT_EQ(id.serial, zelko::String(L"X1"));
    EXPECT_EQ(id.name, zelko::String(L"caf\u00e9"));
}

TEST(PrinterIDTest, NameThatIsNoStringKeepsTheOldName) {
    Verrin::PrinterID id;
    id.name = L"old";
    ASSERT_TRUE(id.FromJson(Parse(R"({"printerID":{"serial":"S","name":5}})")));
    EXPECT_EQ(id.serial, zelko::String(L"S"));
    EXPECT_EQ(id.name, zelko::String(L"old"));
}

TEST(PrinterIDTest, MissingOrWrongSerialChangesNothing) {
    for (const char* text : {R"({"printerID":{"name":"n"}})", R"({"printerID":{"serial":1}})",
                             R"({"printerID":"S"})", R"({})"}) {
        // A fresh, filled id for each text, so a partial write would show: the first text has a
        // usable name that must not be stored.
        Verrin::PrinterID id;
        id.serial = L"keep";
        id.name = L"keep";
        EXPECT_FALSE(id.FromJson(Parse(text))) << text;
        EXPECT_EQ(id.serial, zelko::String(L"keep"));
        EXPECT_EQ(id.name, zelko::String(L"keep"));
    }
}

TEST(PrinterIDTest, ToJsonRoundTrips) {
    Verrin::PrinterID id;
    id.serial = L"SER";
    id.name = L"N\u00e9";
    // The wide character U+00E9 leaves as the two UTF-8 bytes c3 a9.
    EXPECT_EQ(picojson::value(id.ToJson()).serialize(),
              "{\"printerID\":{\"name\":\"N\xc3\xa9\",\"serial\":\"SER\"}}");
    Verrin::PrinterID back(id.ToJson());
    EXPECT_EQ(back.serial, id.serial);
    EXPECT_EQ(back.name, id.name);
    EXPECT_FALSE(back.IsEmpty());
    EXPECT_TRUE(Verrin::PrinterID().IsEmpty());
}

}  // namespace

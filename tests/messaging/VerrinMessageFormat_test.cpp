/*
 * Covers the message format both ways: JSON text parsed into a message's fields, and fields
 * written back as JSON with sorted members. A message is a request, a reply or an event, and its
 * kind decides which members parsing demands and which the written form carries. Replies are built
 * from a parsed request, whose identity they take over. The tests also fix the limits on what is
 * read, such as nesting depth and number range, and the masked text that may go to a log.
 */
#include "messaging/VerrinMessageFormat.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using Verrin::VerrinMessageFormat;

// Members are out of alphabetical order on purpose ("type" before "args", "b" before "a"), so the
// sorted output can't be a plain echo of the input.
const char kStatusRequest[] =
    R"({"request":{"type":"GetStatus","device":{"printerID":{"serial":"S1","name":"P1"}},)"
    R"("args":{"b":[1,"x"],"a":true},"id":"req-1"}})";

// Takes a non-const reference because writing can change the message: an empty id of a request or
// event is filled in by ToJson.
std::string Written(VerrinMessageFormat& message) { return message.ToJson().serialize(); }

// A failed parse is recorded but does not end the test, since gtest's ASSERT macros can't be used
// in a function that returns a value. The caller then goes on with whatever the message holds.
VerrinMessageFormat Parsed(const std::string& text) {
    VerrinMessageFormat message;
    EXPECT_TRUE(message.Parse(text)) << text;
    return message;
}

// Matches the whole string against the version 4 UUID form in lower case: the third group starts
// with 4 and the fourth with 8, 9, a or b.
bool IsNewId(const std::string& id) {
    static const std::regex v4(
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(id, v4);
}

TEST(VerrinMessageFormatTest, RequestIsWrittenWithSortedMembers) {
    VerrinMessageFormat request = Parsed(kStatusRequest);
    EXPECT_EQ(request.kind, VerrinMessageFormat::kRequest);
    EXPECT_EQ(
        Written(request),
        R"({"request":{"args":{"a":true,"b":[1,"x"]},)"
        R"("device":{"printerID":{"name":"P1","serial":"S1"}},"id":"req-1","type":"GetStatus"}})");
}

TEST(VerrinMessageFormatTest, ReplyCarriesTheRequestsIdentityAndResult) {
    VerrinMessageFormat request = Parsed(kStatusRequest);
    VerrinMessageFormat reply;
    // MakeReply takes type, id and printer from the request but not its args, so the reply below
    // holds only the "state" set by hand. In a reply printerID stands directly in the body, not
    // inside "device".
    reply.MakeReply(request, -3);
    reply.args["state"] = picojson::value("idle");
    EXPECT_EQ(Written(reply),
              R"({"reply":{"args":{"state":"idle"},"id":"req-1",)"
              R"("printerID":{"name":"P1","serial":"S1"},"result":-3,"type":"GetStatus"}})");

    // Reading the written reply back shows that both directions agree on the layout, including the
    // negative result.
    VerrinMessageFormat back = Parsed(Written(reply));
    EXPECT_EQ(back.kind, VerrinMessageFormat::kReply);
    EXPECT_EQ(back.result, -3);
    EXPECT_EQ(back.id, "req-1");
    EXPECT_EQ(back.printer.serial, zelko::String(L"S1"));
}

TEST(VerrinMessageFormatTest, EventPutsItsExtrasInsideDevice) {
    VerrinMessageFormat event;
    event.kind = VerrinMessageFormat::kEvent;
    event.type = "NotifyAttributes";
    event.SetPrinterSerial(L"S1");
    // The wide character U+00E9 must come out as UTF-8, the two bytes C3 A9 in the expected text.
    event.SetPrinterName(L"P\u00e9");
    event.deviceExtras["hddEnabled"] = picojson::value(true);
    event.id = "ev-1";
    EXPECT_EQ(Written(event),
              "{\"event\":{\"args\":{},\"device\":{\"hddEnabled\":true,\"printerID\":"
              "{\"name\":\"P\xc3\xa9\",\"serial\":\"S1\"}},\"id\":\"ev-1\",\"type\":"
              "\"NotifyAttributes\"}}");
}

// With no printer set, a "devices" array takes the place of "device", and it is written even when
// empty.
TEST(VerrinMessageFormatTest, MessagesWithoutPrinterWriteDevices) {
    VerrinMessageFormat event;
    event.kind = VerrinMessageFormat::kEvent;
    event.type = "NotifyHistory";
    event.id = "e";
    EXPECT_EQ(Written(event),
              R"({"event":{"args":{},"devices":[],"id":"e","type":"NotifyHistory"}})");

    // The elements of "devices" are kept as they came, whatever their type. The missing id is read
    // as "-", which the written form shows.
    VerrinMessageFormat request =
        Parsed(R"({"request":{"type":"Search","devices":[3,{"k":1}],"args":{}}})");
    EXPECT_EQ(Written(request),
              R"({"request":{"args":{},"devices":[3,{"k":1}],"id":"-","type":"Search"}})");
}

TEST(VerrinMessageFormatTest, RequestWithoutIdIsAnsweredWithDash) {
    // An id that is not a string counts as missing, so 7 becomes "-" and the reply carries that
    // dash.
    VerrinMessageFormat request = Parsed(R"({"request":{"type":"T","args":{},"id":7}})");
    EXPECT_EQ(request.id, "-");
    VerrinMessageFormat reply;
    reply.MakeReply(request, 0);
    EXPECT_EQ(
        Written(reply),
        R"({"reply":{"args":{},"id":"-","printerID":{"name":"","serial":""},"result":0,"type":"T"}})");
}

TEST(VerrinMessageFormatTest, EmptyRequestIdGivesAnEmptyReply) {
    // An empty id is not the same as a missing one: it stays empty instead of becoming "-". The
    // reply made from it is written as an empty object, and no new id is invented for it.
    VerrinMessageFormat request = Parsed(R"({"request":{"type":"T","args":{},"id":""}})");
    EXPECT_EQ(request.id, "");
    VerrinMessageFormat reply;
    reply.MakeReply(request, 0);
    EXPECT_EQ(Written(reply), "{}");
}

TEST(VerrinMessageFormatTest, EmptyIdIsReplacedOnceByANewUuid) {
    // Only requests and events are run here; a reply to a request with an empty id is written as
    // {} instead.
    for (int kind : {VerrinMessageFormat::kRequest, VerrinMessageFormat::kEvent}) {
        VerrinMessageFormat message;
        message.kind = kind;
        message.type = "T";
        const std::string first = Written(message);
        EXPECT_TRUE(IsNewId(message.id)) << message.id;
        // The id in the text must be the one stored in the message, or a later answer could not be
        // matched to it.
        EXPECT_NE(first.find("\"id\":\"" + message.id + "\""), std::string::npos) << first;
        EXPECT_EQ(Written(message), first) << "a second write keeps the id";

        VerrinMessageFormat other;
        other.kind = kind;
        other.type = "T";
        Written(other);
        EXPECT_NE(other.id, message.id);
    }
}

TEST(VerrinMessageFormatTest, NothingToWriteGivesAnEmptyObject) {
    VerrinMessageFormat none;
    EXPECT_EQ(Written(none), "{}");
    // This event parses well, yet MakeReply accepts only requests, so the reply keeps kind kNone
    // and writes nothing.
    VerrinMessageFormat notARequest =
        Parsed(R"({"event":{"type":"E","devices":[],"args":{},"id":"e"}})");
    VerrinMessageFormat reply;
    reply.MakeReply(notARequest, 0);
    EXPECT_EQ(reply.kind, VerrinMessageFormat::kNone);
    EXPECT_EQ(Written(reply), "{}");
}

struct ParseCase {
    // Also becomes the suffix of the test's name, so it must be unique in the list and made of
    // letters, digits and underscores.
    const char* name;
    std::string text;
    bool parses;
    int kind;
};

// Found by gtest through the type's namespace. Without it a failure would print the raw bytes of
// the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class VerrinMessageFormatParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(VerrinMessageFormatParseTest, ReadsOnlyCompleteMessages) {
    const ParseCase& c = GetParam();
    VerrinMessageFormat message;
    EXPECT_EQ(message.Parse(c.text), c.parses);
    // The kind is compared only after a successful parse, so the 0 in the failing cases is never
    // looked at.
    if (c.parses) {
        EXPECT_EQ(message.kind, c.kind);
    }
}

// Puts depth openers before inner and as many closers after it: "[", "]", 2 and an empty inner
// give "[[]]".
std::string Nested(const char* open, const char* close, int depth, const std::string& inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// A request nested 3 + depth levels deep: the top object, "request", and
// "args" holding `depth` more objects.
std::string RequestNestedBy(int depth) {
    // The innermost {} is a level too. With depth 97 that makes 2 outer objects, 97 wrappers and
    // the {}, 100 levels in all; 98 makes 101.
    return R"({"request":{"type":"T","args":)" + Nested(R"({"a":)", "}", depth, "{}") + "}}";
}

// The two limit cases sit on either side of the boundary: 100 levels parse and 101 do not. The
// 200000-level texts must come back as a plain failure rather than exhaust the stack. 1e999 is too
// large for a double, so the whole message is refused instead of carrying an infinity. Reading
// stops at the end of the first value, which is why the broken text after a complete request does
// no harm.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerrinMessageFormatParseTest,
    ::testing::Values(
        ParseCase{"request", kStatusRequest, true, VerrinMessageFormat::kRequest},
        ParseCase{"request_without_type", R"({"request":{"args":{}}})", false, 0},
        ParseCase{"request_without_args", R"({"request":{"type":"T"}})", false, 0},
        ParseCase{"request_args_not_object", R"({"request":{"type":"T","args":[]}})", false, 0},
        ParseCase{
            "reply",
            R"({"reply":{"type":"T","printerID":{"serial":"s"},"result":1,"args":{},"id":"i"}})",
            true, VerrinMessageFormat::kReply},
        ParseCase{"reply_without_printer",
                  R"({"reply":{"type":"T","result":1,"args":{},"id":"i"}})", false, 0},
        ParseCase{"reply_without_result",
                  R"({"reply":{"type":"T","printerID":{"serial":"s"},"args":{},"id":"i"}})", false,
                  0},
        ParseCase{"reply_without_id",
                  R"({"reply":{"type":"T","printerID":{"serial":"s"},"result":1,"args":{}}})",
                  false, 0},
        ParseCase{"event_with_devices", R"({"event":{"type":"E","devices":[],"args":{},"id":"e"}})",
                  true, VerrinMessageFormat::kEvent},
        ParseCase{"event_without_device_or_devices", R"({"event":{"type":"E","args":{},"id":"e"}})",
                  false, 0},
        ParseCase{"array", "[1,2]", false, 0}, ParseCase{"number", "42", false, 0},
        ParseCase{"object_of_no_kind", R"({"notice":{}})", false, 0},
        ParseCase{"syntax_error", R"({"request":{"type":"T",)", false, 0},
        ParseCase{"empty", "", false, 0},
        ParseCase{"text_after_the_value_is_ignored",
                  std::string(R"({"request":{"type":"T","args":{}}} {"x":)") + "\x01garbage", true,
                  VerrinMessageFormat::kRequest},
        ParseCase{"number_out_of_range", R"({"request":{"type":"T","args":{"n":1e999}}})", false,
                  0},
        ParseCase{"negative_number_out_of_range", R"({"request":{"type":"T","args":{"n":-1e999}}})",
                  false, 0},
        ParseCase{"deep_arrays", Nested("[", "]", 200000, ""), false, 0},
        ParseCase{"deep_objects", Nested(R"({"a":)", "}", 200000, "1"), false, 0},
        ParseCase{"nesting_at_the_limit", RequestNestedBy(97), true, VerrinMessageFormat::kRequest},
        ParseCase{"nesting_beyond_the_limit", RequestNestedBy(98), false, 0}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(VerrinMessageFormatTest, DevicesAreReadOnlyWithoutAValidDevice) {
    VerrinMessageFormat both = Parsed(
        R"({"request":{"type":"T","device":{"printerID":{"serial":"S"}},"devices":[1],"args":{}}})");
    EXPECT_EQ(both.printer.serial, zelko::String(L"S"));
    EXPECT_TRUE(both.devices.empty());

    // A serial of 5 is not a string, so this device gives no printer and "devices" is read in its
    // place.
    VerrinMessageFormat fallback = Parsed(
        R"({"request":{"type":"T","device":{"printerID":{"serial":5}},"devices":[1],"args":{}}})");
    EXPECT_TRUE(fallback.printer.IsEmpty());
    ASSERT_EQ(fallback.devices.size(), 1u);

    // A request parses even when it names no printer and no devices, whereas the event case above
    // that has neither member is refused.
    VerrinMessageFormat neither = Parsed(R"({"request":{"type":"T","device":{},"args":{}}})");
    EXPECT_TRUE(neither.printer.IsEmpty());
    EXPECT_TRUE(neither.devices.empty());
}

// Fractions are cut toward zero, so -3.9 gives -3 and -0.5 gives 0. Values beyond int stop at its
// ends: 1e300 gives 2147483647. The lowest int is spelled as a subtraction because 2147483648
// itself does not fit an int literal.
TEST(VerrinMessageFormatTest, ReplyResultIsTruncatedIntoAnInt) {
    const struct {
        const char* number;
        int expected;
    } cases[] = {
        {"-3.9", -3}, {"3.9", 3}, {"-0.5", 0}, {"1e300", 2147483647}, {"-1e300", -2147483647 - 1}};
    for (const auto& c : cases) {
        VerrinMessageFormat reply =
            Parsed(std::string(R"({"reply":{"type":"T","printerID":{"serial":"s"},)") +
                   R"("args":{},"id":"i","result":)" + c.number + "}}");
        EXPECT_EQ(reply.result, c.expected) << c.number;
    }
}

TEST(VerrinMessageFormatTest, ClearRestoresEveryDefault) {
    VerrinMessageFormat message = Parsed(kStatusRequest);
    // The parsed request leaves deviceExtras and result at their defaults, so both are set by hand
    // to give Clear something to undo.
    message.deviceExtras["x"] = picojson::value(1.0);
    message.result = 5;
    message.Clear();
    EXPECT_EQ(message.kind, VerrinMessageFormat::kNone);
    EXPECT_TRUE(message.type.empty() && message.id.empty() && message.printer.IsEmpty());
    EXPECT_TRUE(message.args.empty() && message.devices.empty() && message.deviceExtras.empty());
    EXPECT_EQ(message.result, 0);
}

TEST(VerrinMessageFormatTest, LogTextMasksPasswordsOfAParsedRequest) {
    const std::string text =
        R"({"request":{"type":"LogIn","args":{"Password":"s3cret","user":{"PASSWORD":{"k":1}}}, "id":"i"}})";
    // The text is parsed, masked and written anew, hence the sorted members and the lost space
    // before "id". Both spellings of the key are masked, and an object under such a key is
    // replaced whole, so nothing inside it shows.
    const std::string logged = VerrinMessageFormat::LogText(text);
    EXPECT_EQ(logged.find("s3cret"), std::string::npos) << logged;
    EXPECT_EQ(
        logged,
        R"({"request":{"args":{"Password":"******","user":{"PASSWORD":"******"}},"id":"i","type":"LogIn"}})");
}

TEST(VerrinMessageFormatTest, LogTextNeverShowsAnUnreadableText) {
    // Three ways to be unreadable: a text cut off in the middle, a number out of range, and 150
    // levels of nesting against the limit of 100. Masking needs a parsed value, so for these only
    // the byte count is logged.
    for (const std::string& text :
         {std::string(R"({"request":{"args":{"password":"s3cret")"),
          std::string(R"({"password":"s3cret","n":1e999})"), Nested("[", "]", 150, "\"s3cret\"")}) {
        const std::string logged = VerrinMessageFormat::LogText(text);
        EXPECT_EQ(logged, "(unreadable request of " + std::to_string(text.size()) + " bytes)");
    }
}

}  // namespace

// The replies of every catalogue entry: which form a printer answer takes,
// and what lands in the named fields. Refusals must never read as success.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "escp/EscpCommandSpec.h"
#include "tests/escp/ReplyBytes.h"
#include "tests/families/k47/K47Catalogue.h"
#include "tests/families/k47/K47Family.h"

namespace ESCP {
namespace {

using testutil::Bytes;
using testutil::Join;
using testutil::kH;
using testutil::kT;
using testutil::Text;

using Fields = std::vector<std::pair<const char*, Bytes>>;

using testutil::K47Catalogue;

// The bytes a named field holds: one for a named byte.
Bytes FieldBytes(const ReplyDefine& reply, const char* name) {
    // Visits the variant that GetAnyObj returns. The lambda spells out its return type because a
    // visitor must give one type for all alternatives, and because the braced returns below could
    // not be deduced.
    return std::visit(
        [](const auto& element) -> Bytes {
            using E = std::decay_t<decltype(element)>;
            // Chosen at compile time, so a branch that would not compile for a given element type
            // is dropped instead of instantiated.
            if constexpr (std::is_same_v<E, EscpValueElementBase<unsigned char>>) {
                // Braces make a list of one byte; parentheses would take the value as a length,
                // turning 3 into three zero bytes.
                return {element.GetValue()};
            } else if constexpr (std::is_base_of_v<EscpArray, E>) {
                // Holds for EscpArray itself as well as for types derived from it.
                return element.GetValue();
            } else {
                // Records the failure without leaving the function, so the test fails even where
                // the expected bytes are empty too.
                ADD_FAILURE() << "a literal has no name";
                return {};
            }
        },
        reply.GetAnyObj(name));
}

// Parses one reply and checks the outcome from three sides: the returned result agrees with the
// one the pack stores, a failed parse leaves no matched form, and the named fields hold the
// expected bytes. The pack is taken by value, so the parse works on this call's own copy, and that
// copy stays alive while the matched form is read. The result goes back to the caller, which
// compares it with the expected one.
template <typename Pack>
ReplyResult MatchAndCheck(Pack pack, const Bytes& reply, const Fields& fields) {
    const ReplyResult result = pack.ParseReply(reply);
    EXPECT_EQ(result, pack.GetResult());
    const ReplyDefine* matched = pack.GetMatchedReply();
    if (result == ReplyResult::FAILED) {
        EXPECT_EQ(matched, nullptr);
    }
    for (const auto& [name, bytes] : fields) {
        // Keeps a reply that matched nothing from being read through a null pointer, which would
        // end the whole program and not just this case. One message is enough, so the loop stops
        // at the first field.
        if (matched == nullptr) {
            ADD_FAILURE() << "no matched form to read " << name;
            break;
        }
        EXPECT_EQ(FieldBytes(*matched, name), bytes) << name;
    }
    return result;
}

// One reply for one entry, with the outcome it must give. Several rows may use the same entry, so
// the label, not the entry, tells them apart.
struct ReplyCase {
    const char* label;
    // Hides the entry's pack type, which is a template parameter of MatchAndCheck, so that rows
    // for entries of different pack types fit in one array.
    std::function<ReplyResult(const Bytes&, const Fields&)> match;
    Bytes reply;
    ReplyResult result;
    // Need not name every field of the form: InfoBlockChunkCountsItsData looks at "d" alone. An
    // empty list leaves just the result and the state of the pack to check.
    Fields fields;
};

// Shows a failing case by its label in GoogleTest's output.
std::ostream& operator<<(std::ostream& os, const ReplyCase& c) { return os << c.label; }

// The catalogue is asked inside the lambda, hence when the test runs and not while the table is
// being initialised, and a run gets a pack that no earlier reply has touched.
#define ENTRY(entry)                                                 \
    [](const Bytes& reply, const Fields& fields) {                   \
        return MatchAndCheck(K47Catalogue().entry(), reply, fields); \
    }

// Has to stand above the table: objects at namespace scope in one source file are initialised from
// top to bottom, and the rows copy this value.
const Bytes kVersion = Text("1.02");
// One answer that fills six named fields. "Model Name" must come out as "VT-K4700 Series", so the
// maker's name in front of it in DES belongs to the form's fixed text, while "model" takes the
// shorter MDL value.
const Bytes kDeviceIdReply = Text(
    "@ZJL ID\r\nMFG:ZELKO;CMD:ESCPL2,BDC;MDL:VT-K4700;CLS:PRINTER;"
    "DES:ZELKO VT-K4700 Series;CID:ZK47;RID:20;DDS:0201;");

// Counted data is taken by its count, not cut at a terminator. kT is two bytes long, so in
// InfoBlockChunk the count 03 00 takes AA and both bytes of kT, while 01 00 in the next row stops
// after AA. A count larger than the data left gives FAILED. ErrorInfo differs: its "d" runs to the
// end of the reply, whatever d0 says, and needs something there. Refusals depend on the entry:
// LongTermInfo takes NA only without the header, Preheat only with it, and many others take both.
const ReplyCase kReplies[] = {
    {"InquiryAnswer",
     ENTRY(Inquiry),
     Join({kH, Text("??:"), Text("abc"), kT}),
     ReplyResult::OK,
     {{"reply-chr-str", Text("abc")}}},
    {"LongTermAnswer",
     ENTRY(LongTermInfo),
     Join({kH,
           Text("ex:"),
           {0xC0, 0x0F, 0x00, 0x00, 1, 2, 3, 4, 0x01, 5, 6, 7, 8, 0x02, 9, 10, 11, 12},
           kT}),
     ReplyResult::OK,
     {{"nL", {0x0F}},
      {"nH", {0x00}},
      {"d1-4", {1, 2, 3, 4}},
      {"d5-8", {5, 6, 7, 8}},
      {"d9-12", {9, 10, 11, 12}}}},
    {"LongTermRefusal", ENTRY(LongTermInfo), Join({Text("ex:NA"), kT}), ReplyResult::NA, {}},
    {"LongTermHeaderRefusalFitsNoForm",
     ENTRY(LongTermInfo),
     Join({kH, Text("ex:NA"), kT}),
     ReplyResult::FAILED,
     {}},
    {"DeviceIdAnswer",
     ENTRY(DeviceID),
     kDeviceIdReply,
     ReplyResult::OK,
     {{"commands", Text("ESCPL2,BDC")},
      {"model", Text("VT-K4700")},
      {"Model Name", Text("VT-K4700 Series")},
      {"cid", Text("ZK47")},
      {"rid", Text("20")},
      {"dds", Text("0201")}}},
    {"DeviceIdStopsBeforeAField",
     ENTRY(DeviceID),
     Text("@ZJL ID\r\nMFG:ZELKO;CMD:"),
     ReplyResult::FAILED,
     {}},
    {"DeviceIdRefusal", ENTRY(DeviceID), Join({Text("di:NA"), kT}), ReplyResult::NA, {}},
    {"FirmwareWithHeader",
     ENTRY(FirmwareVersion),
     Join({kH, Text("vi:00:"), kVersion, kT}),
     ReplyResult::OK,
     {{"firmwareversion", kVersion}}},
    {"FirmwareWithoutHeader",
     ENTRY(FirmwareVersion),
     Join({Text("vi:00:"), kVersion, kT}),
     ReplyResult::OK,
     {{"firmwareversion", kVersion}}},
    {"FirmwareWithoutTerminator",
     ENTRY(FirmwareVersion),
     Join({Text("vi:00:"), kVersion}),
     ReplyResult::OK,
     {{"firmwareversion", kVersion}}},
    {"FirmwareHeaderRefusal",
     ENTRY(FirmwareVersion),
     Join({kH, Text("vi:00:NA"), kT}),
     ReplyResult::NA,
     {}},
    {"FirmwareRefusal", ENTRY(FirmwareVersion), Join({Text("vi:00:NA"), kT}), ReplyResult::NA, {}},
    {"FirmwareShortRefusal",
     ENTRY(FirmwareVersion),
     Join({Text("vi:NA"), kT}),
     ReplyResult::NA,
     {}},
    {"JobAnswer",
     ENTRY(JobInfo),
     Join({kH, Text("ji:"), {0x00, 0x00, 0x05, 0x02, 0x00, 0xAA, 0xBB}, kT}),
     ReplyResult::OK,
     {{"m3", {0x05}}, {"reply field", {0x02, 0x00, 0xAA, 0xBB}}}},
    {"JobHeaderRefusal", ENTRY(JobInfo), Join({kH, Text("ji:NA"), kT}), ReplyResult::NA, {}},
    {"JobRefusal", ENTRY(JobInfo), Join({Text("ji:NA"), kT}), ReplyResult::NA, {}},
    {"PreheatAccepted", ENTRY(Preheat), Join({Text("ex:OK"), kT}), ReplyResult::OK, {}},
    {"PreheatHeaderRefusal", ENTRY(Preheat), Join({kH, Text("ex:NA"), kT}), ReplyResult::NA, {}},
    {"PreheatBareRefusalFitsNoForm",
     ENTRY(Preheat),
     Join({Text("ex:NA"), kT}),
     ReplyResult::FAILED,
     {}},
    {"MediaParameterAnswer",
     ENTRY(ReadMediaParameter),
     Join({kH, Text("ex:"), {0x01, 0x07, 0x02, 0x04, 0x00, 0x01, 0x01, 0x05, 0x00}, kT}),
     ReplyResult::OK,
     {{"mm1", {0x01}},
      {"mm2", {0x07}},
      {"mm3", {0x02}},
      {"nL", {0x04}},
      {"nH", {0x00}},
      {"replyField", {0x01, 0x01, 0x05, 0x00}}}},
    {"MediaParameterHeaderRefusal",
     ENTRY(ReadMediaParameter),
     Join({kH, Text("ex:NA"), kT}),
     ReplyResult::NA,
     {}},
    {"MediaParameterHeaderRefusalWithTrailingBytes",
     ENTRY(ReadMediaParameter),
     Join({kH, Text("ex:NA"), kT, {0x00, 0x00}}),
     ReplyResult::NA,
     {}},
    {"MediaParameterRefusal",
     ENTRY(ReadMediaParameter),
     Join({Text("ex:NA"), kT}),
     ReplyResult::NA,
     {}},
    {"MediaParameterStopsBeforeCount",
     ENTRY(ReadMediaParameter),
     Join({kH, Text("ex:"), {0x01, 0x07, 0x02}}),
     ReplyResult::FAILED,
     {}},
    {"BackupAnswer",
     ENTRY(ReadMediaBackupData),
     Join({kH, Text("ex:"), {0x00, 0x09, 0x80, 0x02, 0x00, 0xAA, 0xBB}, kT}),
     ReplyResult::OK,
     {{"mm2", {0x09}}, {"nL", {0x02}}, {"nH", {0x00}}, {"replyField", {0xAA, 0xBB}}}},
    {"BackupHeaderRefusal",
     ENTRY(ReadMediaBackupData),
     Join({kH, Text("ex:NA"), kT}),
     ReplyResult::NA,
     {}},
    {"MediaListAnswer",
     ENTRY(MediaInfo),
     Join({kH, Text("ex:"), {0x00, 0x00, 0x5D, 0x03, 0x00, 0x00, 0x01, 0x00}, kT}),
     ReplyResult::OK,
     {{"nL", {0x03}}, {"nH", {0x00}}, {"replyField", {0x00, 0x01, 0x00}}}},
    {"MediaListRefusal", ENTRY(MediaInfo), Join({Text("ex:NA"), kT}), ReplyResult::NA, {}},
    {"ErrorAnswer",
     ENTRY(ErrorInfo),
     Join({kH, Text("ex:00"), {0x02, 0x05, 0x06}, kT}),
     ReplyResult::OK,
     {{"d0", {0x02}}, {"d", Join({{0x05, 0x06}, kT})}}},
    {"ErrorNone",
     ENTRY(ErrorInfo),
     Join({kH, Text("ex:00"), {0x00}, kT}),
     ReplyResult::OK,
     {{"d0", {0x00}}, {"d", kT}}},
    {"ErrorHeaderRefusal", ENTRY(ErrorInfo), Join({kH, Text("ex:00NA"), kT}), ReplyResult::NA, {}},
    {"ErrorRefusal", ENTRY(ErrorInfo), Join({Text("ex:00NA"), kT}), ReplyResult::NA, {}},
    {"ErrorStopsBeforeCodes",
     ENTRY(ErrorInfo),
     Join({kH, Text("ex:00"), {0x00}}),
     ReplyResult::FAILED,
     {}},
    {"InfoBlockChunk",
     ENTRY(PrinterInfoBlock),
     Join({kH,
           Text("ex:"),
           {0x10, 0x00, 0x02, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x03, 0x00},
           {0x3A, 0xAA},
           kT}),
     ReplyResult::OK,
     {{"m1", {0x10}},
      {"s1-4", {0x00, 0x02, 0x00, 0x00}},
      {"o1-4", {0xFE, 0x00, 0x00, 0x00}},
      {"ndLndH", {0x03, 0x00}},
      {"d", Join({{0xAA}, kT})}}},
    {"InfoBlockChunkCountsItsData",
     ENTRY(PrinterInfoBlock),
     Join({kH, Text("ex:"), {0x10}, Bytes(8, 0x00), {0x01, 0x00}, {0x3A, 0xAA}, kT}),
     ReplyResult::OK,
     {{"d", {0xAA}}}},
    {"InfoBlockEmptyChunk",
     ENTRY(PrinterInfoBlock),
     Join({kH, Text("ex:"), {0x20}, Bytes(8, 0x00), {0x00, 0x00}, {0x3A}}),
     ReplyResult::OK,
     {{"d", {}}}},
    {"InfoBlockChunkShorterThanItsCount",
     ENTRY(PrinterInfoBlock),
     Join({kH, Text("ex:"), {0x10}, Bytes(8, 0x00), {0x05, 0x00}, {0x3A, 0xAA}}),
     ReplyResult::FAILED,
     {}},
    {"InfoBlockRefusal",
     ENTRY(PrinterInfoBlock),
     Join({kH, Text("ex:NA"), kT}),
     ReplyResult::NA,
     {}},
    {"DefaultMediaAnswer",
     ENTRY(DefaultMediaInfo),
     Join({kH, Text("ex:"), {0x01, 0x02, 0x03, 0x00, 0x03, 0x01, 0x05}, kT}),
     ReplyResult::OK,
     {{"m1", {0x01}},
      {"m2", {0x02}},
      {"ndLndH", {0x03, 0x00}},
      {"reply field", {0x03, 0x01, 0x05}}}},
    {"DefaultMediaHeaderRefusal",
     ENTRY(DefaultMediaInfo),
     Join({kH, Text("ex:"), {0x36, 0x11, 0x02, 0x00}, Text("NA"), kT}),
     ReplyResult::NA,
     {{"m1m2", {0x36, 0x11, 0x02, 0x00}}}},
    {"DefaultMediaRefusal",
     ENTRY(DefaultMediaInfo),
     Join({Text("ex:NA"), kT}),
     ReplyResult::NA,
     {}},
    {"InkSlotAnswer",
     ENTRY(InkSlotState),
     Join({kH, Text("ex:"), {0x00, 0x03, 0x01, 0x00, 0x01}, kT}),
     ReplyResult::OK,
     {{"n0", {0x00}}, {"n1", {0x03}}, {"reply field", {0x01, 0x00, 0x01}}}},
    {"InkSlotStatesHoldTerminatorBytes",
     ENTRY(InkSlotState),
     Join({kH, Text("ex:"), {0x00, 0x02}, kT, kT}),
     ReplyResult::OK,
     {{"reply field", kT}}},
    {"InkSlotNone",
     ENTRY(InkSlotState),
     Join({kH, Text("ex:"), {0x00, 0x00}, kT}),
     ReplyResult::OK,
     {{"reply field", {}}}},
    {"InkSlotShorterThanItsCount",
     ENTRY(InkSlotState),
     Join({kH, Text("ex:"), {0x00, 0x05, 0x01}, kT}),
     ReplyResult::FAILED,
     {}},
    {"InkSlotHeaderRefusal",
     ENTRY(InkSlotState),
     Join({kH, Text("ex:NA"), kT}),
     ReplyResult::NA,
     {}},
    {"InkSlotRefusal", ENTRY(InkSlotState), Join({Text("ex:NA"), kT}), ReplyResult::NA, {}},
    {"ClockAccepted", ENTRY(ClockSetting), Join({Text("ti:OK"), kT}), ReplyResult::OK, {}},
    {"ClockHeaderRefusal", ENTRY(ClockSetting), Join({kH, Text("ti:NA"), kT}), ReplyResult::NA, {}},
    {"ClockRefusal", ENTRY(ClockSetting), Join({Text("ti:NA"), kT}), ReplyResult::NA, {}},
    {"ClockBusy", ENTRY(ClockSetting), Join({Text("ti:BUSY"), kT}), ReplyResult::BUSY, {}},
    {"StatusSheetAnswer",
     ENTRY(StatusSheetData),
     Join({kH, Text("ss:"), {0x01, 0x03, 0x04, 0x00, 0x01, 0x02}, kT, kT}),
     ReplyResult::OK,
     {{"m2", {0x03}}, {"nLnH", {0x04, 0x00}}, {"reply field", Join({{0x01, 0x02}, kT})}}},
    {"StatusSheetRefusal", ENTRY(StatusSheetData), Join({Text("ss:NA"), kT}), ReplyResult::NA, {}},
    {"StatusSheetForeignAnswer",
     ENTRY(StatusSheetData),
     Join({Text("ex:OK"), kT}),
     ReplyResult::FAILED,
     {}},
};

// Its cases are listed under the AllEntries prefix, which keeps them apart from the plain TEST
// below that uses the same suite name.
class CatalogueReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(CatalogueReplyTest, MatchesItsFormAndCapturesItsFields) {
    // match reports wrong fields on its own through MatchAndCheck, so only the result is left to
    // compare here.
    EXPECT_EQ(GetParam().match(GetParam().reply, GetParam().fields), GetParam().result);
}

// Labels must be unique and hold only letters, digits and underscores, as GoogleTest builds the
// test names from them.
INSTANTIATE_TEST_SUITE_P(AllEntries, CatalogueReplyTest, ::testing::ValuesIn(kReplies),
                         [](const auto& info) { return std::string(info.param.label); });

// The six commands that change a setting share their three forms.
TEST(CatalogueReplyTest, SettingCommandsAnswerOkOrRefuse) {
    // Functions, not packs: every call below makes a new pack, so a match from one reply cannot
    // carry over into the next.
    const std::vector<std::function<EscpPack<D4Define>()>> entries = {
        [] { return K47Catalogue().WriteMediaParameter(); },
        [] { return K47Catalogue().MediaFeedAdjustment(); },
        [] { return K47Catalogue().WriteMediaBackupData(); },
        [] { return K47Catalogue().SelectMedia(); },
        [] { return K47Catalogue().InitializeMedia(); },
        [] { return K47Catalogue().FriendlyName(); }};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Adds the index to a failure message, since the expectations read the same for all
        // entries; 0 is WriteMediaParameter and 5 is FriendlyName.
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i]().ParseReply(Join({Text("ex:OK"), kT})), ReplyResult::OK);
        // The terminator is optional after OK.
        EXPECT_EQ(entries[i]().ParseReply(Text("ex:OK")), ReplyResult::OK);
        EXPECT_EQ(entries[i]().ParseReply(Join({kH, Text("ex:NA"), kT})), ReplyResult::NA);
        EXPECT_EQ(entries[i]().ParseReply(Join({Text("ex:NA"), kT})), ReplyResult::NA);
        // A cut answer must not pass as an acceptance: "ex:O" is one letter short of the form and
        // gives FAILED.
        EXPECT_EQ(entries[i]().ParseReply(Text("ex:O")), ReplyResult::FAILED);
        // No bytes at all also count as a failed parse, neither an acceptance nor a refusal.
        EXPECT_EQ(entries[i]().ParseReply(Bytes{}), ReplyResult::FAILED);
    }
}

// The clock is the only entry with a busy answer (ClockBusy above); to every
// other write, the media writes among them, "BUSY" fits no form.
struct BusyCase {
    const char* label;
    // A single pack type is enough here, because the entries in this table all return
    // EscpPack<D4Define>; no type-erased matcher is needed as in ReplyCase.
    std::function<EscpPack<D4Define>()> entry;
    Bytes reply;
    // FAILED in every row except SelectCutHeader, which expects NA.
    ReplyResult result;
};

// Prints the label, as for ReplyCase.
std::ostream& operator<<(std::ostream& os, const BusyCase& c) { return os << c.label; }

// Unlike ENTRY, hands back the pack itself and leaves the parsing to the test body.
#define PACK(entry) [] { return K47Catalogue().entry(); }

// BUSY is tried both behind the header and bare, because forms with and without the header are
// matched separately and either could let it through. The Initialize rows add a reply without a
// terminator. When an entry gains a busy form, its rows here have to change along with it.
const BusyCase kBusyReplies[] = {
    {"MediaParameterHeaderBusyIsNoAnswer", PACK(WriteMediaParameter),
     Join({kH, Text("ex:BUSY"), kT}), ReplyResult::FAILED},
    {"MediaParameterBusyIsNoAnswer", PACK(WriteMediaParameter), Join({Text("ex:BUSY"), kT}),
     ReplyResult::FAILED},
    {"BackupHeaderBusyIsNoAnswer", PACK(WriteMediaBackupData), Join({kH, Text("ex:BUSY"), kT}),
     ReplyResult::FAILED},
    {"BackupBusyIsNoAnswer", PACK(WriteMediaBackupData), Join({Text("ex:BUSY"), kT}),
     ReplyResult::FAILED},
    {"SelectHeaderBusyIsNoAnswer", PACK(SelectMedia), Join({kH, Text("ex:BUSY"), kT}),
     ReplyResult::FAILED},
    {"SelectBusyIsNoAnswer", PACK(SelectMedia), Join({Text("ex:BUSY"), kT}), ReplyResult::FAILED},
    {"InitializeHeaderBusyIsNoAnswer", PACK(InitializeMedia), Join({kH, Text("ex:BUSY"), kT}),
     ReplyResult::FAILED},
    {"InitializeBusyIsNoAnswer", PACK(InitializeMedia), Join({Text("ex:BUSY"), kT}),
     ReplyResult::FAILED},
    {"InitializeBusyWithoutTerminatorIsNoAnswer", PACK(InitializeMedia), Text("ex:BUSY"),
     ReplyResult::FAILED},
    // A reply cut inside the header reads as the header refusal.
    {"SelectCutHeader", PACK(SelectMedia), Text("@BDC PS"), ReplyResult::NA},
    {"FeedBusyIsNoAnswer", PACK(MediaFeedAdjustment), Join({Text("ex:BUSY"), kT}),
     ReplyResult::FAILED},
    {"NameBusyIsNoAnswer", PACK(FriendlyName), Join({kH, Text("ex:BUSY"), kT}),
     ReplyResult::FAILED},
    {"PreheatBusyIsNoAnswer", PACK(Preheat), Join({Text("ex:BUSY"), kT}), ReplyResult::FAILED},
};

// Carries one BusyCase per test and has no state of its own.
class CatalogueBusyTest : public ::testing::TestWithParam<BusyCase> {};

TEST_P(CatalogueBusyTest, BusyIsNoAnswerToTheOtherWrites) {
    // A named local, so the reply is parsed by a pack made for this case alone.
    EscpPack<D4Define> pack = GetParam().entry();
    // Compares the result only; no form matches in the busy rows, so there are no fields to look
    // at.
    EXPECT_EQ(pack.ParseReply(GetParam().reply), GetParam().result);
}

// The prefix Writes and the row's label together form the test name, so a failure shows both the
// entry and the kind of reply.
INSTANTIATE_TEST_SUITE_P(Writes, CatalogueBusyTest, ::testing::ValuesIn(kBusyReplies),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace ESCP

/*
 * Checks the requests that the K47 command catalogue builds, byte for byte. A table pairs a
 * builder for an entry with the expected bytes, command type and flags; a parameterised test, a
 * count check and a run over the accepted model names all walk that table. Further tests set named
 * fields on a pack's request before building it, to see which counts follow the data and which
 * fields keep their width. The last test overrides one entry in a derived spec and sees that the
 * K47 catalogue keeps its own behaviour.
 */
#include "escp/EscpCommandSpec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "families/k47/ModelNames.h"
#include "support/Logger.h"
#include "tests/common/Scratch.h"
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
using Byte = EscpValueElementBase<unsigned char>;

using testutil::K47Catalogue;

// Parentheses matter: they ask for n zero bytes, where braces would be read as a list of two
// elements.
Bytes Zeros(std::size_t n) { return Bytes(n, 0x00); }

// ---- Requests: every entry built with its fields at their initial values.

struct GoldenCase {
    const char* entry;
    // Takes the spec as a parameter so that one row can run against the K47 catalogue and against
    // a spec created for another model name.
    std::function<EscpCommand(const EscpCommandSpec&)> build;
    Bytes bytes;
    CommandType type;
    // 1 for InitializePrinter and EnterRemoteMode, 16 for Inquiry, 0 in the other rows.
    std::uint64_t flags;
};

// GoogleTest prints a parameter through this operator; without it a failing case would appear as a
// dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const GoldenCase& c) { return os << c.entry; }

// Expands to two initialisers, the entry's name as text and a lambda calling the method of that
// name, so a row cannot name one entry and build another. The pack is a temporary, alive until the
// return expression ends, so the command must be built within that expression.
#define BUILT(entry) \
#entry, [](const EscpCommandSpec& spec) { return spec.entry().GetRequest().BuildCommand(); }

// Counts are written low byte first. MediaFeedAdjustment shows how they add up: eight literal
// bytes after the count and Zeros(8) make 16, hence 0x10 0x00.
const GoldenCase kGolden[] = {
    {BUILT(InitializePrinter), {0x0D, 0x0A, 0x0C, 0x1B, 0x40}, CommandType::Escp, 1},
    {BUILT(EnterRemoteMode),
     {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 0x52, 0x45, 0x4D, 0x4F, 0x54, 0x45, 0x31},
     CommandType::Escp,
     1},
    {BUILT(ExitRemoteMode), {0x1B, 0x00, 0x00, 0x00}, CommandType::Remote, 0},
    {BUILT(JobAttribute), {'J', 'X', 0x02, 0x00, 0x00, 0x00}, CommandType::Remote, 0},
    {BUILT(PaperPath), {'P', 'P', 0x03, 0x00, 0x00, 0x03, 0x00}, CommandType::Remote, 0},
    {BUILT(NozzleCheck), {'N', 'C', 0x02, 0x00, 0x00, 0x00}, CommandType::Remote, 0},
    {BUILT(Cleaning), {'C', 'H', 0x02, 0x00, 0x00, 0x00}, CommandType::Remote, 0},
    {BUILT(Inquiry), {'?', '?', 0x01, 0x00, 0x01}, CommandType::Remote, 16},
    {BUILT(LongTermInfo),
     {'e', 'x', 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4A, 0xC0},
     CommandType::D4,
     0},
    {BUILT(DeviceID), {'d', 'i', 0x01, 0x00, 0x01}, CommandType::D4, 0},
    {BUILT(FirmwareVersion), {'v', 'i', 0x01, 0x00, 0x00}, CommandType::D4, 0},
    {BUILT(JobInfo), {'j', 'i', 0x03, 0x00, 0x00, 0x00, 0x00}, CommandType::D4, 0},
    {BUILT(Preheat),
     {'e', 'x', 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x39, 0x00},
     CommandType::D4,
     0},
    {BUILT(WriteMediaParameter),
     {'e', 'x', 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00},
     CommandType::D4,
     0},
    {BUILT(ReadMediaParameter),
     {'e', 'x', 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00},
     CommandType::D4,
     0},
    {BUILT(MediaFeedAdjustment),
     Join({{'e', 'x', 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x11}, Zeros(8)}),
     CommandType::D4, 0},
    {BUILT(WriteMediaBackupData),
     {'e', 'x', 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x80},
     CommandType::D4,
     0},
    {BUILT(ReadMediaBackupData),
     {'e', 'x', 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x80},
     CommandType::D4,
     0},
    {BUILT(MediaInfo),
     {'e', 'x', 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x5D},
     CommandType::D4,
     0},
    {BUILT(SelectMedia),
     {'e', 'x', 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00},
     CommandType::D4,
     0},
    {BUILT(InitializeMedia),
     {'e', 'x', 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00},
     CommandType::D4,
     0},
    {BUILT(ErrorInfo),
     {'e', 'x', 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x40, 0x00},
     CommandType::D4,
     0},
    {BUILT(PrinterInfoBlock),
     Join({{'e', 'x', 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x36}, Zeros(7)}), CommandType::D4, 0},
    {BUILT(DefaultMediaInfo),
     {'e', 'x', 0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x36, 0x11, 0x00},
     CommandType::D4,
     0},
    {BUILT(InkSlotState), {'e', 'x', 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x47}, CommandType::D4, 0},
    {BUILT(FriendlyName),
     Join({{'e', 'x', 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4B, 0x01}, Zeros(60), {0x00}}),
     CommandType::D4, 0},
    {BUILT(ClockSetting), Join({{'t', 'i', 0x08, 0x00, 0x00}, Zeros(7)}), CommandType::D4, 0},
    {BUILT(StatusSheetData), {'s', 's', 0x02, 0x00, 0x01, 0x00}, CommandType::D4, 0},
};

class GoldenRequestTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenRequestTest, BuildsItsBytesTypeAndFlags) {
    const EscpCommand command = GetParam().build(K47Catalogue());
    EXPECT_EQ(command.bytes, GetParam().bytes);
    EXPECT_EQ(command.type, GetParam().type);
    EXPECT_EQ(command.flags, GetParam().flags);
    EXPECT_TRUE(command.text.empty());
}

// The entry name becomes part of the test name, so a second row for the same entry would clash.
INSTANTIATE_TEST_SUITE_P(AllEntries, GoldenRequestTest, ::testing::ValuesIn(kGolden),
                         [](const auto& info) { return std::string(info.param.entry); });

// Every two-letter request counts the bytes after its count; only the
// initialise and exit sequences have none.
TEST(GoldenRequestCountTest, CountMatchesTheBytesAfterIt) {
    for (const GoldenCase& c : kGolden) {
        const Bytes bytes = c.build(K47Catalogue()).bytes;
        // Leaves out InitializePrinter, which starts with 0x0D, and ExitRemoteMode, the only row
        // of four bytes.
        if (bytes[0] == 0x0D || bytes.size() == 4) continue;
        // The count sits after a three-byte ESC prefix or a two-letter name. EnterRemoteMode has
        // 13 bytes with 08 00 at index 3: 13 - 3 - 2 = 8.
        const std::size_t at = bytes[0] == 0x1B ? 3 : 2;
        // Must come before the comparison: on a shorter command the index would pass the end and
        // the unsigned subtraction would wrap.
        ASSERT_GE(bytes.size(), at + 2) << c.entry;
        EXPECT_EQ(bytes[at] + 256u * bytes[at + 1], bytes.size() - at - 2) << c.entry;
    }
}

TEST(EscpCommandSpecCreateTest, EveryAcceptedModelGivesTheSameCatalogue) {
    for (const std::string& model :
         std::initializer_list<std::string>{"", ModelNameK47, ModelNameK47H_FpFy,
                                            ModelNameK47H_LcLm, ModelNameK47H_OrV, ModelNameD47}) {
        const std::unique_ptr<EscpCommandSpec> spec =
            EscpCommandSpec::Create(testutil::K47Family(), model);
        // An assert, not an expect, because the loop below dereferences the spec.
        ASSERT_NE(spec, nullptr) << model;
        for (const GoldenCase& c : kGolden) EXPECT_EQ(c.build(*spec).bytes, c.bytes) << c.entry;
    }
    // Pins the constant at 26 characters; the next test refuses a name of 27 that ends in OrVi.
    EXPECT_EQ(std::string(ModelNameK47H_OrV).size(), 26u);
}

TEST(EscpCommandSpecCreateTest, OtherNamesAreRefusedWithoutALogLine) {
    const std::string base = testutil::UseScratchWorkingDirectory() + "create";
    zelko::Logger::GetInstance().Open(base);
    // Near misses, showing that the match is exact: a trailing space, lower case, one letter too
    // many, another series, the H name without its suffix, and a lone space, which does not count
    // as the accepted empty name.
    for (const char* model :
         {"ZELKO VT-K4700 Series ", "zelko vt-k4700 series", "ZELKO VT-K4700H Series OrVi",
          "ZELKO VT-K2700 Series", "ZELKO VT-K4700H Series", " "}) {
        EXPECT_EQ(EscpCommandSpec::Create(testutil::K47Family(), model), nullptr)
            << '"' << model << '"';
    }
    // Proves that the log is live. Without it, a log that was never opened would also pass the
    // check that "Create" is absent.
    ZLOG("marker");
    std::ifstream log(base + ".log");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Create"), std::string::npos) << text;
    EXPECT_NE(text.find("marker"), std::string::npos) << "the log was not written at all";
}

// ---- Requests with fields set.

TEST(EscpCommandSpecRequestTest, LengthFieldsCountTheVariableData) {
    auto job = K47Catalogue().JobAttribute();
    // Two fixed bytes and twelve set ones give the count 14, 0x0E; the unset field in the table
    // gives 2.
    job.GetRequest().SetObj<EscpArray>(EscpArray("attribute field", 0), Bytes(12, 0xA5));
    EXPECT_EQ(job.GetRequest().BuildCommand().bytes,
              Join({{'J', 'X', 0x0E, 0x00, 0x00, 0x00}, Bytes(12, 0xA5)}));

    auto media = K47Catalogue().WriteMediaParameter();
    media.GetRequest().SetObj<EscpArray>(EscpArray("parameterField", 0), Bytes(100, 1));
    media.GetRequest().SetObj<unsigned char>(Byte("m2", 0), 7);
    const Bytes built = media.GetRequest().BuildCommand().bytes;
    // 12 fixed bytes plus 100 of data. The count leaves out the name and itself, so it is 108,
    // 0x6C, and m2 lands at index 10.
    ASSERT_EQ(built.size(), 112u);
    EXPECT_EQ(Bytes(built.begin(), built.begin() + 12),
              Bytes({'e', 'x', 0x6C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x07, 0x00}));

    auto backup = K47Catalogue().WriteMediaBackupData();
    // Long enough to need the count's high byte: 8 + 0x130 = 0x138, sent as 38 01.
    backup.GetRequest().SetObj<EscpArray>(EscpArray("backupDataField", 0), Bytes(0x130, 2));
    const Bytes backupBytes = backup.GetRequest().BuildCommand().bytes;
    ASSERT_EQ(backupBytes.size(), 12u + 0x130);
    EXPECT_EQ(Bytes(backupBytes.begin() + 2, backupBytes.begin() + 4), Bytes({0x38, 0x01}));
}

TEST(EscpCommandSpecRequestTest, FixedFieldsKeepTheirWidth) {
    auto name = K47Catalogue().FriendlyName();
    name.GetRequest().SetObj<EscpArray>(EscpArray("name", 0), Text("Printer"));
    const Bytes built = name.GetRequest().BuildCommand().bytes;
    // Ten leading bytes, a name field of 60 and a closing zero: seven letters do not shorten the
    // field.
    ASSERT_EQ(built.size(), 71u);
    EXPECT_EQ(Bytes(built.begin() + 10, built.begin() + 17), Text("Printer"));
    EXPECT_EQ(built.back(), 0x00);

    auto clock = K47Catalogue().ClockSetting();
    // Three bytes go into a field two wide: E9 07 is kept and FF must not push MM out of place.
    clock.GetRequest().SetObj<EscpArray>(EscpArray("YYYY", 0), {0xE9, 0x07, 0xFF});
    clock.GetRequest().SetObj<unsigned char>(Byte("MM", 0), 3);
    clock.GetRequest().SetObj<unsigned char>(Byte("ss", 0), 59);
    EXPECT_EQ(clock.GetRequest().BuildCommand().bytes,
              Bytes({'t', 'i', 0x08, 0x00, 0x00, 0xE9, 0x07, 3, 0, 0, 0, 59}));
}

TEST(EscpCommandSpecRequestTest, EachCallGivesAnIndependentPack) {
    auto first = K47Catalogue().StatusSheetData();
    auto second = K47Catalogue().StatusSheetData();
    first.GetRequest().SetObj<unsigned char>(Byte("m2", 0), 0x20);
    EXPECT_EQ(first.GetRequest().BuildCommand().bytes.back(), 0x20);
    // Would read 0x20 if both calls handed out the same pack.
    EXPECT_EQ(second.GetRequest().BuildCommand().bytes.back(), 0x00);
}

TEST(EscpCommandSpecRequestTest, EntriesWithoutRepliesAreNotDefined) {
    // An entry without reply forms gives NOT_DEFINED, which differs from FAILED, the result when
    // forms exist but none fits.
    EXPECT_EQ(K47Catalogue().InitializePrinter().ParseReply(Text("ex:OK")),
              ReplyResult::NOT_DEFINED);
    EXPECT_EQ(K47Catalogue().Cleaning().ParseReply(Text("ex:OK")), ReplyResult::NOT_DEFINED);
    EXPECT_TRUE(K47Catalogue().JobAttribute().GetReplies().empty());
}

// ---- The hook: a family overrides one entry and reuses the base's forms.

class PlainNaFamily : public EscpCommandSpec {
public:
    // The qualified call fetches the base pack; a plain Preheat() would call itself without end.
    // The new form is appended to those the base already defined, and the request is left alone.
    EscpPack<D4Define> Preheat() const override {
        EscpPack<D4Define> pack = EscpCommandSpec::Preheat();
        pack.AppendReply(BareNaReply());
        return pack;
    }
};

TEST(EscpCommandSpecHookTest, DerivedFamilyOverridesOneEntry) {
    const PlainNaFamily family;
    const EscpCommandSpec& spec = family;
    EXPECT_EQ(spec.Preheat().ParseReply(Join({Text("ex:NA"), kT})), ReplyResult::NA);
    // The same bytes still fit no form in the K47 catalogue, so the added form belongs to the
    // derived family alone.
    EXPECT_EQ(K47Catalogue().Preheat().ParseReply(Join({Text("ex:NA"), kT})), ReplyResult::FAILED);
    EXPECT_EQ(spec.Preheat().GetRequest().BuildCommand().bytes,
              K47Catalogue().Preheat().GetRequest().BuildCommand().bytes);
}

}  // namespace
}  // namespace ESCP

// Every request whose count carries bytes a caller gives, against each
// family's catalogue: the room its count leaves the field is the most the
// command builds with, one byte more is a length overflow.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "escp/EscpCommandSpec.h"
#include "escp/FieldName.h"
#include "tests/escp/ExpectImplementationError.h"
#include "tests/families/AllFamilies.h"

namespace ESCP {
namespace {

// The largest two-byte count.
constexpr std::size_t kCountLimit = 0xFFFF;

template <typename Pack>
void ExpectRoomIsWhatBuilds(Pack pack, ElementName field, std::size_t room) {
    auto& request = pack.GetRequest();
    ASSERT_EQ(request.RoomFor(field.c_str()), room);
    request.template SetObj<EscpArray>(EscpArray(field, 0), std::vector<unsigned char>(room, 0x5A));
    const std::vector<unsigned char> bytes = request.BuildCommand().bytes;
    // Every counted request here has its count after two command letters.
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFF);
    request.template SetObj<EscpArray>(EscpArray(field, 0),
                                       std::vector<unsigned char>(room + 1, 0x5A));
    testutil::ExpectImplementationError([&] { request.BuildCommand(); },
                                        "Printer command length overflow", "FillLengths");
}

using CountedCheck = void (*)(const EscpCommandSpec&, ElementName field, std::size_t room);

struct CountedField {
    const char* entry;
    CountedCheck check;
    ElementName field;
    // The field's room in the catalogue of the K47, K27, K58 and H41 families:
    // the count's limit less the bytes the count covers beside the field.
    std::size_t room[4];
};

// clang-format off
#define COUNTED(name)                                                             \
    #name, [](const EscpCommandSpec& spec, ElementName field, std::size_t room) { \
        ExpectRoomIsWhatBuilds(spec.name(), field, room);                         \
    }
// clang-format on

// After the count, the parameter write has eight bytes before its field and,
// where a media name follows it, the name item's head and its 60 bytes.
constexpr std::size_t kParameterRoom = kCountLimit - 8;
constexpr std::size_t kNamedParameterRoom = kParameterRoom - 2 - 60;

// clang-format off
const CountedField kCountedFields[] = {
    {COUNTED(JobAttribute), FieldName::kAttributeField,
     {kCountLimit - 2, kCountLimit - 2, kCountLimit - 2, kCountLimit - 2}},
    {COUNTED(Inquiry), FieldName::kChrStr,
     {kCountLimit - 1, kCountLimit - 1, kCountLimit - 1, kCountLimit - 1}},
    {COUNTED(WriteMediaParameter), FieldName::kParameterField,
     {kParameterRoom, kNamedParameterRoom, kNamedParameterRoom, kNamedParameterRoom}},
    {COUNTED(WriteMediaBackupData), FieldName::kBackupDataField,
     {kCountLimit - 8, kCountLimit - 8, kCountLimit - 8, kCountLimit - 8}},
};
// clang-format on

#undef COUNTED

const PrinterLib::Family* const kCountedFamilies[] = {&testutil::K47, &testutil::K27,
                                                      &testutil::K58, &testutil::H41};

TEST(CatalogueCountTest, ACountedFieldHoldsWhatItsCountLeavesAndNoMore) {
    for (std::size_t f = 0; f < std::size(kCountedFamilies); ++f) {
        const std::unique_ptr<EscpCommandSpec> catalogue = kCountedFamilies[f]->NewCatalogue();
        for (const CountedField& row : kCountedFields) {
            SCOPED_TRACE(kCountedFamilies[f]->Code() + " " + row.entry);
            row.check(*catalogue, row.field, row.room[f]);
        }
    }
}

// A media name set in the parameter write is fixed in size, so what it
// holds leaves the parameters' room as it is.
TEST(CatalogueCountTest, MediaNameLeavesTheParameterRoomAsItIs) {
    for (const PrinterLib::Family* family : {&testutil::K27, &testutil::K58, &testutil::H41}) {
        SCOPED_TRACE(family->Code());
        auto pack = family->NewCatalogue()->WriteMediaParameter();
        pack.GetRequest().SetObj<EscpArray>(EscpArray(FieldName::kName, 0),
                                            std::vector<unsigned char>(70, 'n'));
        EXPECT_EQ(pack.GetRequest().RoomFor(FieldName::kParameterField), kNamedParameterRoom);
    }
}

}  // namespace
}  // namespace ESCP

// The catalogue entries that not every family has, against each family's
// catalogue: an entry the family lacks throws as NoSuchCommand, one it has
// builds its pack.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "escp/EscpCommandSpec.h"
#include "tests/escp/ExpectImplementationError.h"
#include "tests/families/h41/H41Family.h"
#include "tests/families/k27/K27Family.h"
#include "tests/families/k47/K47Family.h"
#include "tests/families/k58/K58Family.h"

namespace ESCP {
namespace {

using Entry = void (*)(const EscpCommandSpec&);

// The families in the order of an entry's columns.
const PrinterLib::Family* const kFamilies[] = {&testutil::K47Family(), &testutil::K27Family(),
                                               &testutil::K58Family(), &testutil::H41Family()};

struct EntryRow {
    const char* name;
    Entry build;
    // In the catalogue of the K47, K27, K58 and H41 families.
    bool present[4];
};

#define ENTRY(name) #name, [](const EscpCommandSpec& spec) { spec.name(); }

// clang-format off
const EntryRow kEntries[] = {
    // The entries some family lacks.              K47    K27    K58    H41
    {ENTRY(Preheat),                              {true,  false, true,  true}},
    {ENTRY(InkSlotState),                         {true,  false, true,  false}},
    {ENTRY(PaperPath),                            {true,  true,  true,  false}},
    {ENTRY(MediaFeedAdjustment),                  {true,  true,  true,  false}},
    // The entries of one or two families.
    {ENTRY(RemoteSV),                             {false, false, true,  false}},
    {ENTRY(CleanHeadExtended),                    {false, false, true,  true}},
    {ENTRY(CopyMediaAdjustment),                  {false, false, true,  false}},
    {ENTRY(GetDefaultMediaParametersK63),         {false, false, true,  false}},
    {ENTRY(QueryWarningInformation),              {false, false, false, true}},
    {ENTRY(QueryInkCartridgeInfo),                {false, false, false, true}},
};
// clang-format on


#undef ENTRY

TEST(CatalogueEntryTest, EachFamilyHasItsEntriesAndNoOthers) {
    for (std::size_t f = 0; f < std::size(kFamilies); ++f) {
        const std::unique_ptr<EscpCommandSpec> catalogue = kFamilies[f]->NewCatalogue();
        for (const EntryRow& row : kEntries) {
            SCOPED_TRACE(kFamilies[f]->Code() + " " + row.name);
            if (row.present[f]) {
                EXPECT_NO_THROW(row.build(*catalogue));
            } else {
                testutil::ExpectImplementationError([&] { row.build(*catalogue); },
                                                    "Printer command not in this family", row.name);
            }
        }
    }
}

}  // namespace
}  // namespace ESCP

// The model names of the four families: which family takes which name, and
// the status sheet each name gets. A name is a family's only when it is
// one of its names exactly; every family also takes the empty name, as
// the printer whose model is not known yet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "PrinterLib/StatusSheet.h"
#include "PrinterLib/VerrinSequence.h"
#include "escp/EscpCommandSpec.h"
#include "families/h41/ModelNames.h"
#include "families/h41/StatusSheetH41.h"
#include "families/k27/ModelNames.h"
#include "families/k27/StatusSheetK27.h"
#include "families/k47/ModelNames.h"
#include "families/k47/StatusSheetK47.h"
#include "families/k58/ModelNames.h"
#include "families/k58/StatusSheetK58.h"
#include "tests/families/AllFamilies.h"

namespace PrinterLib {
namespace {

using testutil::H41;
using testutil::K27;
using testutil::K47;
using testutil::K58;
const Family* const kFamilies[] = {&K47, &K27, &K58, &H41};

// ---- Which family takes a name.

struct NameCase {
    const char* name;
    // The code of the family whose model it is; "" for none.
    const char* modelOf;
};

// The printers' names as they give them, and names that are close to one.
const NameCase kNames[] = {
    {"ZELKO VT-K4700 Series", "K47"},
    {"ZELKO VT-K4700H Series FpFy", "K47"},
    {"ZELKO VT-K4700H Series LcLm", "K47"},
    {"ZELKO VT-K4700H Series OrV", "K47"},
    {"ZELKO VT-D4700 Series", "K47"},
    {"ZELKO VT-K2700 Series", "K27"},
    {"ZELKO VT-K2700H Series FpFy", "K27"},
    {"ZELKO VT-K2700H Series LcLm", "K27"},
    {"ZELKO VT-K2700H Series OrVi", "K27"},
    {"ZELKO VT-K58000 Series", "K58"},
    {"ZELKO VT-K63000 Series", "K58"},
    {"ZELKO VT-H4100 Series", "H41"},
    // Case variants.
    {"zelko vt-k4700 series", ""},
    {"zelko vt-k2700 series", ""},
    {"zelko vt-k58000 series", ""},
    {"ZELKO VT-h4100 Series", ""},
    // A trailing space.
    {"ZELKO VT-K4700 Series ", ""},
    {"ZELKO VT-K2700 Series ", ""},
    {"ZELKO VT-K58000 Series ", ""},
    {"ZELKO VT-H4100 Series ", ""},
    // Prefixes of a name, and one family's suffix on another's name.
    {"ZELKO VT-K4700H Series", ""},
    {"ZELKO VT-K2700H Series OrV", ""},
    {"ZELKO VT-K4700H Series OrVi", ""},
    {"VT-H4100 Series", ""},
    {"ZELKO VT-K58000H Series", ""},
    {" ", ""},
};

// A catalogue and a sequence are made exactly for the names a family takes.
void ExpectTaken(const Family& family, const std::string& name, bool taken) {
    EXPECT_EQ(family.AcceptsModel(name), taken);
    EXPECT_EQ(ESCP::EscpCommandSpec::Create(family, name) != nullptr, taken);
    EXPECT_EQ(VerrinSequence::Create(family, name) != nullptr, taken);
}

TEST(ModelNameTest, EachNameIsTakenByItsFamilyAlone) {
    for (const NameCase& c : kNames) {
        for (const Family* family : kFamilies) {
            SCOPED_TRACE(family->Code() + " \"" + c.name + "\"");
            const bool own = family->Code() == c.modelOf;
            EXPECT_EQ(family->IsModel(c.name), own);
            ExpectTaken(*family, c.name, own);
        }
    }
}

TEST(ModelNameTest, EveryFamilyTakesTheEmptyNameAsNoneOfItsModels) {
    for (const Family* family : kFamilies) {
        SCOPED_TRACE(family->Code());
        EXPECT_FALSE(family->IsModel(""));
        ExpectTaken(*family, "", true);
    }
}

// ---- The status sheet of a name.

struct SheetCase {
    const char* name;  // the test's name
    const Family& family;
    std::string model;
    // The sheet's class and table; null: no sheet.
    const std::type_info* sheet;
    const StatusSheetTable& (*table)();
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class StatusSheetOfNameTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(StatusSheetOfNameTest, CreateGivesTheModelsSheetOrNone) {
    const SheetCase& c = GetParam();
    const std::unique_ptr<StatusSheet> sheet = StatusSheet::Create(c.family, c.model);
    if (c.sheet == nullptr) {
        EXPECT_EQ(sheet, nullptr);
        return;
    }
    ASSERT_NE(sheet, nullptr);
    const StatusSheet& made = *sheet;
    EXPECT_EQ(typeid(made), *c.sheet);
    // The family's one table, built once.
    EXPECT_EQ(&made.GetCategoryTable(), &c.table());
}

constexpr const std::type_info* kNoSheet = nullptr;
constexpr const StatusSheetTable& (*kNoTable)() = nullptr;

INSTANTIATE_TEST_SUITE_P(
    Families, StatusSheetOfNameTest,
    ::testing::ValuesIn(std::vector<SheetCase>{
        // K47: the K47 and K47H models share one table, the D47 has its own.
        {"K47", K47, ModelNameK47, &typeid(StatusSheetK47), K47StatusSheetTable},
        {"K47H_FpFy", K47, ModelNameK47H_FpFy, &typeid(StatusSheetK47H_FpFy), K47StatusSheetTable},
        {"K47H_LcLm", K47, ModelNameK47H_LcLm, &typeid(StatusSheetK47H_LcLm), K47StatusSheetTable},
        {"K47H_OrV", K47, ModelNameK47H_OrV, &typeid(StatusSheetK47H_OrV), K47StatusSheetTable},
        {"D47", K47, ModelNameD47, &typeid(StatusSheetD47), D47StatusSheetTable},
        {"K47_empty", K47, "", kNoSheet, kNoTable},
        {"K47_prefix", K47, "ZELKO VT-K4700H Series", kNoSheet, kNoTable},
        {"K47_caseVariant", K47, "zelko vt-k4700 series", kNoSheet, kNoTable},
        {"K47_trailingSpace", K47, "ZELKO VT-K4700 Series ", kNoSheet, kNoTable},
        {"K47_K27Name", K47, ModelNameK27, kNoSheet, kNoTable},

        // K27: a table per model.
        {"K27", K27, ModelNameK27, &typeid(StatusSheetK27), K27StatusSheetTable},
        {"K27H_FpFy", K27, ModelNameK27H_FpFy, &typeid(StatusSheetK27H_FpFy),
         K27H_FpFyStatusSheetTable},
        {"K27H_LcLm", K27, ModelNameK27H_LcLm, &typeid(StatusSheetK27H_LcLm),
         K27H_LcLmStatusSheetTable},
        {"K27H_OrVi", K27, ModelNameK27H_OrVi, &typeid(StatusSheetK27H_OrVi),
         K27H_OrViStatusSheetTable},
        {"K27_empty", K27, "", kNoSheet, kNoTable},
        {"K27_prefix", K27, "ZELKO VT-K2700H Series OrV", kNoSheet, kNoTable},
        {"K27_K47Name", K27, ModelNameK47, kNoSheet, kNoTable},

        // K58: both models share one table.
        {"K58", K58, ModelNameK58, &typeid(StatusSheetK58), K58StatusSheetTable},
        {"K63", K58, ModelNameK63, &typeid(StatusSheetK58), K58StatusSheetTable},
        {"K58_empty", K58, "", kNoSheet, kNoTable},
        {"K58_unknown", K58, "ZELKO VT-K58000H Series", kNoSheet, kNoTable},

        // H41: the family's one sheet for any name, the empty one included.
        {"H41", H41, ModelNameH41, &typeid(StatusSheetH41), H41StatusSheetTable},
        {"H41_empty", H41, "", &typeid(StatusSheetH41), H41StatusSheetTable},
        {"H41_unknown", H41, "ZELKO VT-H4100 Series ", &typeid(StatusSheetH41),
         H41StatusSheetTable},
        {"H41_other_family", H41, "ZELKO VT-K4700 Series", &typeid(StatusSheetH41),
         H41StatusSheetTable},
    }),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace PrinterLib

// The status sheet of a name that is none of the family's models (the empty
// name included) is what the family's other traits say: none for the K47,
// K27 and K58, the family's one sheet for the H41.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PrinterLib/StatusSheet.h"
#include "families/h41/StatusSheetH41.h"
#include "tests/families/h41/H41Family.h"
#include "tests/families/k27/K27Family.h"
#include "tests/families/k47/K47Family.h"
#include "tests/families/k58/K58Family.h"

namespace PrinterLib {
namespace {

struct OtherNameCase {
    const char* code;
    const Family& (*family)();
    bool h41Sheet;  // else no sheet
};

TEST(StatusSheetNamesTest, OtherNamesTakeTheFamilysOtherTraits) {
    const OtherNameCase cases[] = {
        {"K47", testutil::K47Family, false},
        {"K27", testutil::K27Family, false},
        {"K58", testutil::K58Family, false},
        {"H41", testutil::H41Family, true},
    };
    for (const OtherNameCase& c : cases) {
        for (const char* name : {"", "ZELKO XX-1 Series"}) {
            SCOPED_TRACE(std::string(c.code) + " \"" + name + "\"");
            const std::unique_ptr<StatusSheet> sheet = StatusSheet::Create(c.family(), name);
            if (c.h41Sheet) {
                EXPECT_NE(dynamic_cast<const StatusSheetH41*>(sheet.get()), nullptr);
            } else {
                EXPECT_EQ(sheet, nullptr);
            }
        }
    }
}

}  // namespace
}  // namespace PrinterLib

/*
 * Tests a model name against four whole names, so the plain series name does not cover the H
 * variants, which are listed separately.
 */
#include "PrinterLib/K4700Models.h"

namespace PrinterLib {

namespace {

const char* const kK4700Models[] = {
    "ZELKO VT-K4700 Series",
    "ZELKO VT-K4700H Series FpFy",
    "ZELKO VT-K4700H Series LcLm",
    "ZELKO VT-K4700H Series OrV",
};

}  // namespace

bool IsK4700Model(const zelko::String& model) {
    for (const char* name : kK4700Models) {
        if (model == zelko::String(name)) return true;
    }
    return false;
}

}  // namespace PrinterLib

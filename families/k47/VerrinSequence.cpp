/*
 * Makes the common sequence for K47 model names only; another name gives null, and so does a
 * failed construction, which is logged.
 */
#include "PrinterLib/VerrinSequence.h"

#include "families/k47/ModelNames.h"
#include "support/Logger.h"

namespace PrinterLib {

std::unique_ptr<VerrinSequence> VerrinSequence::Create(const std::string& modelName) {
    if (!IsK47Model(modelName)) return nullptr;
    try {
        return std::unique_ptr<VerrinSequence>(new VerrinSequence());
    } catch (...) {
        ZLOG("sequence create failed: ", modelName);
        return nullptr;
    }
}

}  // namespace PrinterLib

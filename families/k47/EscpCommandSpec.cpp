/*
 * Makes the command catalogue for K47 model names only; another name gives null, and so does a
 * failed construction, which is logged.
 */
#include "escp/EscpCommandSpec.h"

#include "families/k47/ModelNames.h"
#include "support/Logger.h"

namespace ESCP {

std::unique_ptr<EscpCommandSpec> EscpCommandSpec::Create(const std::string& model) {
    if (!IsK47Model(model)) return nullptr;
    try {
        return std::unique_ptr<EscpCommandSpec>(new EscpCommandSpec());
    } catch (...) {
        ZLOG("command spec create failed: ", model);
        return nullptr;
    }
}

}  // namespace ESCP

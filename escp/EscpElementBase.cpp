/*
 * Compares names by pointer first, so two null names match, and by text only when neither is null.
 */
#include "escp/EscpElementBase.h"

#include <cstring>

namespace ESCP {

bool _EscpElementBase::HasSameName(const _EscpElementBase& other) const {
    if (name == other.name) return true;
    if (name == nullptr || other.name == nullptr) return false;
    return std::strcmp(name, other.name) == 0;
}

}  // namespace ESCP

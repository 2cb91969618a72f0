#pragma once

#include "escp/ElementName.h"

namespace ESCP {

// Root of the named elements of a define. The name is referred to, never
// copied or freed; ElementName keeps it a literal.
class _EscpElementBase {
public:
    virtual ~_EscpElementBase() = default;

    const char* GetName() const { return name; }

    // True when both names are the same pointer, or neither is null and the
    // texts are equal byte for byte.
    bool HasSameName(const _EscpElementBase& other) const;

protected:
    explicit _EscpElementBase(ElementName elementName) : name(elementName.c_str()) {}
    _EscpElementBase(const _EscpElementBase&) = default;
    _EscpElementBase& operator=(const _EscpElementBase&) = default;

    const char* name;
};

}  // namespace ESCP

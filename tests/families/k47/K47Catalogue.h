#pragma once

#include <memory>

#include "escp/EscpCommandSpec.h"
#include "tests/families/k47/K47Family.h"

namespace testutil {

// The K47 catalogue for the empty model name, made once for the program.
inline const ESCP::EscpCommandSpec& K47Catalogue() {
    static const std::unique_ptr<ESCP::EscpCommandSpec> spec =
        ESCP::EscpCommandSpec::Create(K47Family(), "");
    return *spec;
}

}  // namespace testutil

#pragma once

#include <cstdint>
#include <utility>

#include "escp/EscpDefineObjectBase.h"

namespace ESCP {

// The define of a command on the IEEE 1284.4 control channel; builds to CommandType::D4.
class D4Define : public EscpDefineObjectBase {
public:
    // The elements as for Init.
    template <typename... Args>
    explicit D4Define(std::uint64_t defineFlags, Args&&... args)
        : EscpDefineObjectBase(defineFlags, std::forward<Args>(args)...) {}

    using EscpDefineObjectBase::BuildCommand;
    virtual EscpCommand BuildCommand() { return BuildCommand(CommandType::D4); }
};

}  // namespace ESCP

#pragma once

#include <cstdint>
#include <utility>

#include "escp/EscpDefineObjectBase.h"

namespace ESCP {

// The define of plain ESC/P bytes; builds to CommandType::Escp.
class EscpDefine : public EscpDefineObjectBase {
public:
    // The elements as for Init.
    template <typename... Args>
    explicit EscpDefine(std::uint64_t defineFlags, Args&&... args)
        : EscpDefineObjectBase(defineFlags, std::forward<Args>(args)...) {}

    using EscpDefineObjectBase::BuildCommand;
    virtual EscpCommand BuildCommand() { return BuildCommand(CommandType::Escp); }
};

}  // namespace ESCP

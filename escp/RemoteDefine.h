#pragma once

#include <cstdint>
#include <utility>

#include "escp/EscpDefineObjectBase.h"

namespace ESCP {

// The define of a remote-mode command: two command letters, a length, data; builds to
// CommandType::Remote.
class RemoteDefine : public EscpDefineObjectBase {
public:
    // The elements as for Init.
    template <typename... Args>
    explicit RemoteDefine(std::uint64_t defineFlags, Args&&... args)
        : EscpDefineObjectBase(defineFlags, std::forward<Args>(args)...) {}

    using EscpDefineObjectBase::BuildCommand;
    virtual EscpCommand BuildCommand() { return BuildCommand(CommandType::Remote); }
};

}  // namespace ESCP

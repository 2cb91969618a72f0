#pragma once

#include <utility>

#include "escp/EscpDefineObjectBase.h"
#include "escp/ReplyResult.h"

namespace ESCP {

// One form a printer reply may take, and the result it stands for. Flags 0.
class ReplyDefine : public EscpDefineObjectBase {
public:
    // The elements as for Init.
    template <typename... Args>
    explicit ReplyDefine(ReplyResult replyResult, Args&&... args)
        : EscpDefineObjectBase(0, std::forward<Args>(args)...), result(replyResult) {}

    using EscpDefineObjectBase::BuildCommand;
    virtual EscpCommand BuildCommand() { return BuildCommand(CommandType::Reply); }

    // Whether the reply has this form, capturing its fields. The reply is
    // walked once, element by element; bytes after the last element are
    // ignored. A reply that ends early fits only when every element left is
    // a literal (a missing final terminator is tolerated) or a counted
    // array with a zero count; one that stops before a field does not. An
    // empty reply never fits. Fields keep what they captured even when the
    // reply finally does not fit. Throws define errors as ParseElement.
    virtual bool Parse(const Bytes& reply);
    virtual ReplyResult GetResult() const { return result; }

    // This form, fitting from now on only a reply that ends where its
    // elements end (or earlier, as above): for a form that is the first
    // part of a later form of its pack, so that the longer reply reaches
    // that form.
    ReplyDefine WholeReplyOnly() && {
        wholeReplyOnly = true;
        return std::move(*this);
    }

private:
    ReplyResult result;
    bool wholeReplyOnly = false;
};

}  // namespace ESCP

#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "escp/EscpCommand.h"
#include "escp/ReplyDefine.h"
#include "escp/ReplyResult.h"

namespace ESCP {

// A command define (T: EscpDefine, RemoteDefine or D4Define) with the reply
// forms expected for it, in the order they are tried. The matched form is
// remembered by position, so a pack stays whole when copied or moved, also
// after a match. A pack belongs to one operation on one thread.
template <typename T, typename = void>
class EscpPack {
public:
    template <typename... Replies>
    explicit EscpPack(T requestDefine, Replies&&... replyDefines)
        : request(std::move(requestDefine)) {
        replies.reserve(sizeof...(Replies));
        (AppendReply(std::forward<Replies>(replyDefines)), ...);
    }
    EscpPack(const EscpPack&) = default;
    EscpPack(EscpPack&&) = default;
    EscpPack& operator=(const EscpPack&) = default;
    EscpPack& operator=(EscpPack&&) = default;
    virtual ~EscpPack() = default;

    virtual T& GetRequest() { return request; }
    virtual const T& GetRequest() const { return request; }

    // Tries the forms in order; the first that fits becomes the matched one
    // and gives the result. No forms: NOT_DEFINED, the matched form left as
    // it was. None fits: FAILED, no matched form. A define error thrown by a
    // form leaves the matched form as it was.
    virtual ReplyResult ParseReply(const std::vector<unsigned char>& reply) {
        if (replies.empty()) return ReplyResult::NOT_DEFINED;
        for (std::size_t i = 0; i < replies.size(); ++i) {
            if (replies[i].Parse(reply)) {
                matched = i;
                return replies[i].GetResult();
            }
        }
        matched.reset();
        return ReplyResult::FAILED;
    }
    ReplyResult ParseReply(const EscpCommand& reply) { return ParseReply(reply.bytes); }

    // The form that fitted the last reply, or null. Valid while the pack
    // lives and no form is appended.
    virtual ReplyDefine* GetMatchedReply() { return matched ? &replies[*matched] : nullptr; }
    virtual const ReplyDefine* GetMatchedReply() const {
        return matched ? &replies[*matched] : nullptr;
    }
    // The matched form's result, or FAILED.
    virtual ReplyResult GetResult() const {
        return matched ? replies[*matched].GetResult() : ReplyResult::FAILED;
    }

    void AppendReply(ReplyDefine&& reply) { replies.push_back(std::move(reply)); }
    const std::vector<ReplyDefine>& GetReplies() const { return replies; }

private:
    T request;
    std::vector<ReplyDefine> replies;
    std::optional<std::size_t> matched;
};

}  // namespace ESCP

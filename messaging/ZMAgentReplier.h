#pragma once

#include <string>
#include <vector>

#include "messaging/ZMAgentBase.h"
#include "messaging/ZMQ_RESULT.h"
#include "messaging/ZMQ_TIMEOUT.h"
#include "messaging/ZMRequestInfo.h"

// Delivers one reply on the reply endpoint: [envelope 1][envelope 2][JSON]
// through a REQ socket of the process-wide pool (one per identity), then
// waits for the management program's answer, which it reads and drops. A
// reply that fails in any way leaves its socket closed and out of the pool,
// so the next reply starts on a fresh socket.
//
// A replier lives for one reply, on the replier console's worker thread.
class ZMAgentReplier : private ZMAgentBase {
public:
    explicit ZMAgentReplier(ZMRequestInfo&& info);
    ~ZMAgentReplier() override;

    // Sends the bytes [first, last) and waits timeout.pollMilliseconds for the
    // answer, resending on a new socket up to timeout.repeatLimit times
    // (a negative limit allows no resend). Done when answered; SendFailed
    // without a socket or when a frame would block; NoAnswer when the last
    // attempt went unanswered; AnswerReadFailed. Throws zmq::error_t on
    // ZeroMQ failures; the socket then leaves the pool all the same.
    ZMQ_RESULT agent_reply_send(const ZMQ_TIMEOUT& timeout, const char* first, const char* last);

    // The replier console's handlers: NoRoute, with nothing sent, when the
    // record has no identity or no first envelope frame (a request from
    // standard input); otherwise agent_reply_send on a copy of info.
    static ZMQ_RESULT Reply(const std::string& payload, const ZMRequestInfo& info,
                            const ZMQ_TIMEOUT& timeout = kReplyTimeout);
    static ZMQ_RESULT Reply(const std::vector<char>& payload, const ZMRequestInfo& info,
                            const ZMQ_TIMEOUT& timeout = kReplyTimeout);

    // Closes every pooled socket and empties the pool. REQUIRES: no reply is
    // being sent (the replier console's worker has ended).
    static void Quit();

private:
    void create_socket() override;
    // Removes the socket from the pool and closes it for every holder.
    void close_socket() override;
    // Reads and drops the answer: true when one whole message was read.
    bool read_answer();
    // Keeps an answered socket in the pool; discards any other.
    void release_socket(ZMQ_RESULT result);
};

/*
 * Each reply goes out through a REQ socket taken from a pool that the whole process shares, keyed
 * by the identity text. Reply turns away unroutable records, then runs a short-lived replier on
 * its own copy of the frames. Its agent_reply_send finds or makes the socket, sends, polls and
 * reads the answer. Each attempt passes through release_socket, which decides whether the socket
 * stays pooled for the next reply.
 */
#include "messaging/ZMAgentReplier.h"

#include <boost/unordered_map.hpp>
#include <chrono>
#include <thread>

#include "messaging/ZMQContext.h"
#include "messaging/ZMQEndpoints.h"
#include "support/SharedObjectRegistry.h"

namespace {

using SocketPool =
    SharedObjectRegistry<std::string, zmq::socket_t,
                         boost::unordered_map<std::string, boost::shared_ptr<zmq::socket_t>>>;

// Lets the connection come up before the first reply goes out.
constexpr std::chrono::milliseconds kConnectPause(100);

// The reply sockets by identity. Made after the context, so that at exit the
// pool lets go of its sockets before the context's termination waits for
// them.
SocketPool& ReplierSocketPool() {
    GetZMQContext();
    static SocketPool pool;
    return pool;
}

boost::shared_ptr<zmq::socket_t> MakeReplySocket(const std::string& identity) {
    auto socket = CreateZMQSocket(GetZMQContext(), zmq::socket_type::req);
    // Set before connect, because ZeroMQ applies a routing id only to connections made afterwards.
    socket->set(zmq::sockopt::routing_id, identity);
    socket->connect(zmq_endpoint::ReplyEndpoint());
    // Without linger, closing drops unsent frames at once, so the context's termination does not
    // wait for an absent peer.
    socket->set(zmq::sockopt::linger, 0);
    std::this_thread::sleep_for(kConnectPause);
    return socket;
}

}  // namespace

ZMAgentReplier::ZMAgentReplier(ZMRequestInfo&& info) { info_ = std::move(info); }

ZMAgentReplier::~ZMAgentReplier() = default;

void ZMAgentReplier::create_socket() {
    if (socket_) return;
    const std::string key = info_.IdentityText();
    // GetOrCreate logs a failure under its own name and gives no socket.
    set_socket(ReplierSocketPool().GetOrCreate(key, [&key] { return MakeReplySocket(key); }));
}

void ZMAgentReplier::close_socket() {
    const std::string key = info_.IdentityText();
    if (key.empty()) return;
    ReplierSocketPool().Remove(key, [](zmq::socket_t& socket) { socket.close(); });
    ZMAgentBase::close_socket();
}

bool ZMAgentReplier::read_answer() {
    // A REQ socket may send again only after receiving its answer, so this read is what makes the
    // pooled socket reusable.
    std::vector<zmq::message_t> discarded;
    return receive_message(discarded, 0) != 0;
}

void ZMAgentReplier::release_socket(ZMQ_RESULT result) {
    if (result == ZMQ_RESULT::Done) {
        // Drops only this replier's hold; the pool's reference keeps the connection open.
        set_socket(Socket());
    } else {
        close_socket();
    }
}

ZMQ_RESULT ZMAgentReplier::agent_reply_send(const ZMQ_TIMEOUT& timeout, const char* first,
                                            const char* last) {
    ZMQ_RESULT result = ZMQ_RESULT::NotDone;
    for (std::int32_t attempt = 0;; ++attempt) {
        try {
            create_socket();
            if (!send_frames(first, last)) {
                result = ZMQ_RESULT::SendFailed;
            } else if (!socket_) {
                result = ZMQ_RESULT::NoSocket;
            } else if (poll(timeout.pollMilliseconds) > 0 && (revents() & ZMQ_POLLIN)) {
                result = read_answer() ? ZMQ_RESULT::Done : ZMQ_RESULT::AnswerReadFailed;
            } else {
                result = ZMQ_RESULT::NoAnswer;
            }
        } catch (...) {
            // Any result but Done takes the closing branch, so a socket interrupted midway is not
            // reused.
            release_socket(ZMQ_RESULT::NotDone);
            throw;
        }
        release_socket(result);
        // Only NoAnswer is retried. Attempts count from 0: a repeatLimit of 2 allows three sends,
        // while 0 or -1 returns after the first.
        if (result != ZMQ_RESULT::NoAnswer || attempt >= timeout.repeatLimit) return result;
    }
}

ZMQ_RESULT ZMAgentReplier::Reply(const std::string& payload, const ZMRequestInfo& info,
                                 const ZMQ_TIMEOUT& timeout) {
    if (!info.IsRoutable()) return ZMQ_RESULT::NoRoute;
    ZMAgentReplier replier{ZMRequestInfo(info)};
    return replier.agent_reply_send(timeout, payload.data(), payload.data() + payload.size());
}

ZMQ_RESULT ZMAgentReplier::Reply(const std::vector<char>& payload, const ZMRequestInfo& info,
                                 const ZMQ_TIMEOUT& timeout) {
    if (!info.IsRoutable()) return ZMQ_RESULT::NoRoute;
    ZMAgentReplier replier{ZMRequestInfo(info)};
    return replier.agent_reply_send(timeout, payload.data(), payload.data() + payload.size());
}

void ZMAgentReplier::Quit() {
    ReplierSocketPool().Clear([](zmq::socket_t& socket) { socket.close(); });
}

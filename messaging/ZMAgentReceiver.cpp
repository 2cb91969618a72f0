#include "messaging/ZMAgentReceiver.h"

#include <chrono>
#include <exception>
#include <thread>
#include <vector>

#include "messaging/ZMQContext.h"
#include "messaging/ZMQEndpoints.h"
#include "support/Logger.h"

namespace {

// Callback failures are logged under the public loop's name, the one readers
// look for, not under the private function that catches them.
constexpr char kReceiveLoopLogName[] = "agent_request_receive";

// Lets the connection come up before the announcement goes out.
constexpr std::chrono::milliseconds kConnectPause(100);

static_assert(sizeof ZMAgentReceiver::kAckText - 1 == 15, "the acknowledgement is 15 characters");
static_assert(sizeof ZMAgentReceiver::kReadyText - 1 == 22, "the announcement is 22 characters");

}  // namespace

ZMAgentReceiver::ZMAgentReceiver(zmq::message_t&& identity) : ZMAgentBase(std::move(identity)) {
    create_socket();
}

ZMAgentReceiver::~ZMAgentReceiver() = default;

void ZMAgentReceiver::create_socket() {
    if (socket_) return;
    try {
        set_socket(CreateZMQSocket(GetZMQContext(), zmq::socket_type::req));
        socket_->set(zmq::sockopt::routing_id,
                     zmq::const_buffer(info_.identity.data(), info_.identity.size()));
        socket_->connect(zmq_endpoint::RequestEndpoint());
        socket_->set(zmq::sockopt::linger, 0);
        quit_ = false;
        std::this_thread::sleep_for(kConnectPause);
        send_frames(std::string(kReadyText));
    } catch (const zmq::error_t& e) {
        ZLOG("agent request receiver error: ", e.what());
    }
}

bool ZMAgentReceiver::QuitRequested() const { return quit_ || quitRequested_; }

void ZMAgentReceiver::Quit() {
    quitRequested_.exchange(true);
    quit_.exchange(true);
}

void ZMAgentReceiver::Renew() {
    close_socket();
    create_socket();
}

ZMAgentReceiver::Read ZMAgentReceiver::read_request(std::string& text) {
    if (!socket_) return Read::Failed;
    std::vector<zmq::message_t> frames;
    const std::size_t count = receive_message(frames, kRequestFrames);
    if (count == 0) return Read::Failed;
    if (count >= 2) {
        info_.envelope1 = std::move(frames[0]);
        info_.envelope2 = std::move(frames[1]);
    } else {
        // No envelope to route with: the acknowledgement goes with empty
        // envelope frames all the same, since the socket takes no further
        // request until it has answered this one. (A new socket of the same
        // identity could be refused by the peer until it let go of the old.)
        info_.envelope1 = zmq::message_t();
        info_.envelope2 = zmq::message_t();
    }
    send_frames(std::string(kAckText));
    if (count != kRequestFrames) {
        ZLOG("dropped a message of ", count, " frames; a request has ", kRequestFrames);
        return Read::Dropped;
    }
    text = FromZMQMessage(frames[2]);
    return Read::Request;
}

ZMQ_RESULT ZMAgentReceiver::agent_request_receive(const Callback& callback,
                                                  const ZMQ_TIMEOUT& timeout) {
    // A socket left open would hold up the context's termination at shutdown.
    try {
        return receive_loop(callback, timeout);
    } catch (...) {
        close_socket();
        throw;
    }
}

ZMQ_RESULT ZMAgentReceiver::receive_loop(const Callback& callback, const ZMQ_TIMEOUT& timeout) {
    create_socket();
    std::int64_t idlePolls = 0;
    for (;;) {
        if (!socket_) return QuitRequested() ? ZMQ_RESULT::Quit : ZMQ_RESULT::NoSocket;
        poll(timeout.pollMilliseconds);
        if (QuitRequested()) {
            close_socket();
            return ZMQ_RESULT::Quit;
        }
        if (revents() & ZMQ_POLLIN) {
            std::string text;
            const Read read = read_request(text);
            if (read == Read::Failed) {
                Renew();
                continue;
            }
            idlePolls = 0;
            if (read == Read::Dropped || !callback) continue;
            // What a request holds must never end request intake.
            try {
                callback(info_, text);
            } catch (const std::exception& e) {
                ZLOG_AS(kReceiveLoopLogName, "error: ", e.what());
            } catch (...) {
                ZLOG_AS(kReceiveLoopLogName, "unknown error occurred.");
            }
            continue;
        }
        if (timeout.repeatLimit >= 0) {
            if (idlePolls >= timeout.repeatLimit) return ZMQ_RESULT::IdleLimit;
            ++idlePolls;
        }
    }
}

ZMAgentReceiver::Received ZMAgentReceiver::agent_request_receive_once() {
    // A failed read renews nothing: a new socket would announce the agent to
    // the management program a second time.
    Received received;
    std::string text;
    if (read_request(text) == Read::Request) {
        received.text = std::move(text);
        received.result = ZMQ_RESULT::Done;
    }
    received.info = info_;
    return received;
}

namespace testing_only {

void SetReceiveTimeoutForTesting(ZMAgentReceiver& receiver, int milliseconds) {
    if (receiver.socket_) receiver.socket_->set(zmq::sockopt::rcvtimeo, milliseconds);
}

}  // namespace testing_only

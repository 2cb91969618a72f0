#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <zmq.hpp>

#include "messaging/ZMAgentBase.h"
#include "messaging/ZMQ_RESULT.h"
#include "messaging/ZMQ_TIMEOUT.h"
#include "messaging/ZMRequestInfo.h"

class ZMAgentReceiver;

namespace testing_only {
// Gives the receiver's socket a receive time-out (-1: none, as it is made),
// so that a read can end with EAGAIN, which a blocking receive never gives.
// The programs never call this.
void SetReceiveTimeoutForTesting(ZMAgentReceiver& receiver, int milliseconds);
}  // namespace testing_only

// The agent's end of the request endpoint: a REQ socket that announces
// itself ("server replier ready..") and then alternates strictly between
// reading a request and acknowledging it ("{ "ack": null }"). A request is
// three frames: envelope 1, envelope 2, the JSON text.
//
// Made on one thread, then used by the receiver thread only; Quit may be
// called from any thread.
class ZMAgentReceiver : private ZMAgentBase {
public:
    // Called once for each request read, with the agent's identity and the
    // request's envelope frames, and the request text.
    using Callback = std::function<void(const ZMRequestInfo&, const std::string&)>;

    // The announcement payload, sent when the socket is (re)made.
    static constexpr char kReadyText[] = "server replier ready..";
    // The acknowledgement payload, 15 characters.
    static constexpr char kAckText[] = "{ \"ack\": null }";
    // A request: envelope 1, envelope 2, the JSON text.
    static constexpr std::size_t kRequestFrames = 3;

    struct Received {
        ZMRequestInfo info;
        std::string text;
        ZMQ_RESULT result = ZMQ_RESULT::NotDone;
    };

    // Takes over identity (the agent identity, announced as the socket's
    // routing id) and connects at once, on the constructing thread. A
    // ZeroMQ failure is logged; the loop then ends at once with Quit.
    explicit ZMAgentReceiver(zmq::message_t&& identity);
    ~ZMAgentReceiver() override;

    // Reads and acknowledges requests until Quit (Quit), until the socket is
    // lost (NoSocket) or until timeout.repeatLimit + 1 consecutive polls of
    // timeout.pollMilliseconds brought nothing (IdleLimit; a negative limit
    // never ends the loop). A message of the wrong number of frames is logged
    // and dropped, though acknowledged like a request (a message of one frame
    // with empty envelope frames) so that the socket takes the next one. An
    // exception from the callback is logged (under "agent_request_receive")
    // and the loop goes on. A read that fails renews the socket, which
    // announces the agent again, and the loop goes on. Ends at most one poll
    // time after Quit. Throws zmq::error_t on ZeroMQ failures, with the
    // socket closed.
    ZMQ_RESULT agent_request_receive(const Callback& callback, const ZMQ_TIMEOUT& timeout);

    // One blocking read of a request, acknowledged like any other. Returns a
    // copy of the receiver's routing record (the agent identity and the
    // envelope read last) with the request text and Done, or with no text
    // and NotDone when no request was read; the socket is left as it is,
    // even when there is none.
    Received agent_request_receive_once();

    // Ends the receive loop. Safe on any thread; stays in force.
    void Quit();

private:
    friend void testing_only::SetReceiveTimeoutForTesting(ZMAgentReceiver&, int);

    enum class Read { Request, Dropped, Failed };

    void create_socket() override;
    bool QuitRequested() const;
    // Reads one message and acknowledges it when it can be routed.
    Read read_request(std::string& text);
    void Renew();
    ZMQ_RESULT receive_loop(const Callback& callback, const ZMQ_TIMEOUT& timeout);

    std::atomic<bool> quit_{true};            // set until the socket is set up
    std::atomic<bool> quitRequested_{false};  // set by Quit, never cleared
};

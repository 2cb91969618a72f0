#pragma once

// The management program's side of the three endpoints for unit tests: real
// ZeroMQ sockets bound on ephemeral loopback ports, in a context of their
// own, with the agent's sockets pointed at them.

#include <zmq.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <zmq.hpp>

#include "messaging/ZMQEndpoints.h"

namespace testpeer {

// A bound for a hung test, never a measure.
inline constexpr int kWaitMs = 5000;
// The identity the agents under test take.
inline constexpr char kAgent[] = "agent-7";

using Frames = std::vector<std::string>;

// The last frame, or "" for no message (so a failed wait fails an
// expectation instead of the test program).
inline std::string Last(const Frames& frames) {
    return frames.empty() ? std::string() : frames.back();
}

inline std::string Text(const zmq::message_t& frame) {
    return std::string(static_cast<const char*>(frame.data()), frame.size());
}

// One bound socket. Used by one thread at a time.
class BoundSocket {
public:
    BoundSocket(zmq::context_t& context, zmq::socket_type type)
        : socket_(context, type), monitor_(context, zmq::socket_type::pair) {
        socket_.set(zmq::sockopt::linger, 0);
        if (type == zmq::socket_type::sub) socket_.set(zmq::sockopt::subscribe, "");
        socket_.bind("tcp://127.0.0.1:*");
        endpoint_ = socket_.get(zmq::sockopt::last_endpoint);
        const std::string inproc =
            "inproc://monitor-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        zmq_socket_monitor(socket_.handle(), inproc.c_str(),
                           ZMQ_EVENT_ACCEPTED | ZMQ_EVENT_DISCONNECTED);
        monitor_.set(zmq::sockopt::linger, 0);
        monitor_.connect(inproc);
    }
    ~BoundSocket() { zmq_socket_monitor(socket_.handle(), nullptr, 0); }

    const std::string& Endpoint() const { return endpoint_; }
    zmq::socket_t& Socket() { return socket_; }

    // The frames of the next message, or none when nothing came within
    // timeoutMs.
    Frames Receive(int timeoutMs) {
        zmq::pollitem_t item{socket_.handle(), 0, ZMQ_POLLIN, 0};
        if (zmq::poll(&item, 1, std::chrono::milliseconds(timeoutMs)) == 0) return {};
        Frames frames;
        bool more = true;
        while (more) {
            zmq::message_t frame;
            (void)socket_.recv(frame);
            more = frame.more();
            frames.push_back(Text(frame));
        }
        return frames;
    }

    void Send(const Frames& frames) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto flags =
                i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none;
            (void)socket_.send(zmq::buffer(frames[i]), flags);
        }
    }

    // Connections accepted and lost so far (monitor events read up to now).
    int Accepted() {
        Drain();
        return accepted_;
    }
    int Disconnected() {
        Drain();
        return disconnected_;
    }
    // Waits until `count` connections were lost, at most timeoutMs.
    bool WaitDisconnected(int count, int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Disconnected() < count) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            zmq::pollitem_t item{monitor_.handle(), 0, ZMQ_POLLIN, 0};
            zmq::poll(&item, 1, std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    void Drain() {
        for (;;) {
            zmq::message_t event;
            if (!monitor_.recv(event, zmq::recv_flags::dontwait)) return;
            zmq::message_t address;
            (void)monitor_.recv(address);
            std::uint16_t id = 0;
            std::memcpy(&id, event.data(), sizeof id);
            if (id == ZMQ_EVENT_ACCEPTED) ++accepted_;
            if (id == ZMQ_EVENT_DISCONNECTED) ++disconnected_;
        }
    }

    zmq::socket_t socket_;
    zmq::socket_t monitor_;
    std::string endpoint_;
    int accepted_ = 0;
    int disconnected_ = 0;
};

// ROUTER sockets for requests and replies and a SUB for events, with the
// agent's endpoints pointed at them. Make it before the agent's sockets.
class ManagementPeer {
public:
    ManagementPeer()
        : context_(1),
          requests(context_, zmq::socket_type::router),
          replies(context_, zmq::socket_type::router),
          events(context_, zmq::socket_type::sub) {
        // A reply socket replaced after a failure reconnects under the same
        // identity at once; without handover the ROUTER may still hold the
        // old connection and refuse the new one.
        replies.Socket().set(zmq::sockopt::router_handover, 1);
        testing_only::SetZMQEndpointsForTesting(requests.Endpoint(), replies.Endpoint(),
                                                events.Endpoint());
    }

private:
    zmq::context_t context_;

public:
    BoundSocket requests;
    BoundSocket replies;
    BoundSocket events;
};

}  // namespace testpeer

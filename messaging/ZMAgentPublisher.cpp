/*
 * Publishes events as multipart messages on a single PUB socket owned by a process-wide instance.
 * agent_publish passes text and topic to publish, which sends topic, identity, sequence number and
 * payload in that order and stops at the first frame refused. Only the constructor creates the
 * socket, so once Quit has closed it, publishing stays off for the rest of the process.
 */
#include "messaging/ZMAgentPublisher.h"

#include <boost/uuid/uuid_io.hpp>
#include <cerrno>
#include <chrono>
#include <limits>
#include <thread>

#include "messaging/AgencyUuid.h"
#include "messaging/ZMQContext.h"
#include "messaging/ZMQEndpoints.h"

namespace {

// Lets the subscription reach the publisher before the first event.
constexpr std::chrono::milliseconds kConnectPause(100);

}  // namespace

ZMAgentPublisher::ZMAgentPublisher()
    : ZMAgentBase(ToZMQMessage(boost::uuids::to_string(GetAgencyUuid()))) {
    create_socket();
}

ZMAgentPublisher::~ZMAgentPublisher() = default;

ZMAgentPublisher& ZMAgentPublisher::GetInstance() {
    // If the constructor throws, the static stays unmade and the next call tries again.
    static ZMAgentPublisher instance;
    return instance;
}

void ZMAgentPublisher::create_socket() {
    if (socket_) return;
    set_socket(CreateZMQSocket(GetZMQContext(), zmq::socket_type::pub));
    socket_->connect(zmq_endpoint::EventEndpoint());
    // Closing discards unsent events at once, so they cannot hold up the context's termination.
    socket_->set(zmq::sockopt::linger, 0);
    std::this_thread::sleep_for(kConnectPause);
}

std::int32_t ZMAgentPublisher::NextSequenceNumber(std::int32_t n) {
    // The largest value is tested before adding, because signed overflow is undefined: 0 gives 1,
    // 2147483647 gives 0, and a negative n gives 0.
    return n == std::numeric_limits<std::int32_t>::max() ? 0 : (n < 0 ? 0 : n + 1);
}

bool ZMAgentPublisher::send_frame(zmq::message_t&& frame, bool more) {
    const auto flags = more ? zmq::send_flags::sndmore : zmq::send_flags::none;
    for (;;) {
        try {
            return socket_->send(frame, flags).has_value();
        } catch (const zmq::error_t& e) {
            if (e.num() != EINTR) throw;
        }
    }
}

bool ZMAgentPublisher::publish(const std::string& topic, const char* first, const char* last) {
    if (!socket_) return false;
    if (!send_frame(ToZMQMessage(topic), true)) return false;
    if (!send_frame(zmq::message_t(info_.identity.data(), info_.identity.size()), true)) {
        return false;
    }
    if (!send_frame(ToZMQMessage(std::to_string(sequence_)), true)) return false;
    // Reached only after the number was accepted: when the topic frame is refused, the next event
    // uses the same number.
    sequence_ = NextSequenceNumber(sequence_);
    return send_frame(
        zmq::message_t(static_cast<const void*>(first), static_cast<std::size_t>(last - first)),
        false);
}

ZMQ_RESULT ZMAgentPublisher::agent_publish(const std::string& payload, const std::string& topic) {
    const bool queued =
        GetInstance().publish(topic, payload.data(), payload.data() + payload.size());
    return queued ? ZMQ_RESULT::Done : ZMQ_RESULT::NotDone;
}

void ZMAgentPublisher::Quit() { GetInstance().close_socket(); }

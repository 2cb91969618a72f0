#pragma once

#include <cstdint>
#include <string>

#include "messaging/ZMAgentBase.h"
#include "messaging/ZMQ_RESULT.h"

// The agent's end of the event endpoint: a PUB socket on which every event is
// four frames: [topic][agent UUID, 36 lower-case characters][sequence number
// in decimal, from 0 in each process][JSON event].
//
// One instance per process. publish and agent_publish run on the publisher
// console's worker only; Quit runs once that worker has ended.
class ZMAgentPublisher : private ZMAgentBase {
public:
    // The process-wide publisher, made (connect and a 100 ms pause) on the
    // first call; safe under concurrent first use. Throws zmq::error_t when
    // the socket cannot be made.
    static ZMAgentPublisher& GetInstance();

    // Queues one event; false without a socket or when a frame would block
    // (the frames after it are not sent; a sequence number sent stays used).
    // Throws zmq::error_t on other failures.
    bool publish(const std::string& topic, const char* first, const char* last);

    // The publisher console's handler: Done when the event was queued,
    // NotDone otherwise.
    static ZMQ_RESULT agent_publish(const std::string& payload, const std::string& topic);

    // Closes the event socket (making the publisher first when there is
    // none); every later event gives NotDone.
    static void Quit();

    // The sequence number after n: n + 1, or 0 after the largest.
    static std::int32_t NextSequenceNumber(std::int32_t n);

private:
    ZMAgentPublisher();
    ~ZMAgentPublisher() override;

    void create_socket() override;
    bool send_frame(zmq::message_t&& frame, bool more);

    std::int32_t sequence_ = 0;
};

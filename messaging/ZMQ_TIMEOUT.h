#pragma once

#include <cstdint>

// How long one socket wait lasts and how often it is repeated. In the receive
// loop the limit bounds the consecutive polls without a request (negative:
// no bound); in a reply it bounds the resends after an unanswered attempt.
struct ZMQ_TIMEOUT {
    std::int32_t pollMilliseconds;
    std::int32_t repeatLimit;
};

// The agent's receive loop: polls of 2.5 s, never ending by itself.
inline constexpr ZMQ_TIMEOUT kReceiveLoopTimeout{2500, -1};
// Every reply: one attempt, 500 ms for the management program's answer.
inline constexpr ZMQ_TIMEOUT kReplyTimeout{500, 0};

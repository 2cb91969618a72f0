#pragma once

#include <ostream>

// Result of the agent's socket operations. No other value occurs.
enum class ZMQ_RESULT : int {
    Done = 0,               // the reply was answered, the event queued, a request read
    NotDone = -1,           // the event was not queued, or no request was read
    SendFailed = -2,        // no reply socket, or a reply frame was not queued
    NoSocket = -4,          // the socket went missing
    Quit = -5,              // the receive loop was told to quit
    NoRoute = -6,           // the routing record lacks its identity or first envelope frame
    NoAnswer = -7,          // the reply was not answered in time, after the last attempt
    AnswerReadFailed = -8,  // the answer to a reply could not be read
    IdleLimit = -100,       // the receive loop reached its limit of idle polls
};

inline std::ostream& operator<<(std::ostream& os, ZMQ_RESULT result) {
    return os << "ZMQ_RESULT(" << static_cast<int>(result) << ")";
}

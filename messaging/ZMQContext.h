#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <zmq.hpp>

// The process-wide ZeroMQ context and the conversions between frames and
// text that every socket of the agent uses.

// The process-wide context, made on the first call (safe under concurrent
// first use) with one I/O thread and at most 1023 sockets, and terminated at
// process exit. Throws zmq::error_t when it cannot be made.
// Termination waits for every socket of the context to be closed: close them
// all (receiver, ZMAgentReplier::Quit, ZMAgentPublisher::Quit) before exit.
zmq::context_t& GetZMQContext();

// Terminates the context now, retrying while interrupted; the termination at
// exit then does nothing and sockets can no longer be made. REQUIRES: every
// socket is closed and no other thread uses the context.
void TermZMQContext();

// A socket of `type` in `context`, shared between its holders; closing it
// through any holder closes it for all. Throws zmq::error_t.
boost::shared_ptr<zmq::socket_t> CreateZMQSocket(zmq::context_t& context, zmq::socket_type type);

// A frame holding the bytes of text. Throws zmq::error_t.
zmq::message_t ToZMQMessage(const std::string& text);
// The bytes of frame as text.
std::string FromZMQMessage(const zmq::message_t& frame);

// "major.minor.patch" of the ZeroMQ library in use.
std::string GetZMQVersionString();

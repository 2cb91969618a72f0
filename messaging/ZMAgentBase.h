#pragma once

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <string>
#include <vector>
#include <zmq.hpp>

#include "messaging/ZMRequestInfo.h"

// What the agent's three sockets share: the routing record, the socket and
// one poll item for input on it. Each socket is used by one thread at a
// time. Not copyable.
class ZMAgentBase {
public:
    using Socket = boost::shared_ptr<zmq::socket_t>;

    ZMAgentBase(const ZMAgentBase&) = delete;
    ZMAgentBase& operator=(const ZMAgentBase&) = delete;

protected:
    // An empty routing record and no socket.
    ZMAgentBase() = default;
    // Takes over identity as the record's identity frame.
    explicit ZMAgentBase(zmq::message_t&& identity);
    // Closes the socket (ZMAgentBase::close_socket), then the frames.
    virtual ~ZMAgentBase();

    virtual void create_socket() = 0;
    // Closes the socket for every holder and drops this object's reference.
    virtual void close_socket();
    // -1 without a socket; otherwise waits up to `milliseconds` for input and
    // returns the number of ready items (0 or 1). An interrupted wait goes on
    // for the rest of the time. Throws zmq::error_t on any other failure.
    virtual int poll(int milliseconds);
    // The events the last poll returned.
    virtual short revents() const;

    // Sends [envelope 1][envelope 2][payload] (copies of the record's
    // envelope frames). False without a socket or when a frame would block
    // (the frames after it are not sent). Throws zmq::error_t otherwise.
    bool send_frames(const std::string& payload);
    bool send_frames(const std::vector<char>& payload);
    bool send_frames(const char* first, const char* last);

    // One whole multipart message, however many frames it has: the first
    // `keep` frames go to `frames`, the rest are counted and dropped. Returns
    // the number of frames, 0 without a socket or when nothing was waiting
    // although the poll said so. Interrupted receives are retried. Throws
    // zmq::error_t otherwise.
    std::size_t receive_message(std::vector<zmq::message_t>& frames, std::size_t keep);

    // Takes socket as this object's socket.
    void set_socket(Socket socket);

    ZMRequestInfo info_;
    Socket socket_;
    zmq::pollitem_t item_{nullptr, 0, ZMQ_POLLIN, 0};
};

/*
 * Owns one ZeroMQ socket together with the poll item that watches it, and does the framed input
 * and output on it. Derived classes create the socket and hand it to set_socket; poll then waits
 * for input, receive_message reads it and send_frames sends a payload behind the envelopes stored
 * in info_. Calls interrupted by a signal are resumed here rather than reported.
 */
#include "messaging/ZMAgentBase.h"

#include <cerrno>
#include <chrono>

namespace {

// A send that a signal interrupts is retried.
bool SendFrame(zmq::socket_t& socket, zmq::message_t&& frame, zmq::send_flags flags) {
    for (;;) {
        try {
            // A failed send leaves the frame's content in place, so the same frame can be sent
            // again. An empty result means it would have blocked.
            return socket.send(frame, flags).has_value();
        } catch (const zmq::error_t& e) {
            if (e.num() != EINTR) throw;
        }
    }
}

zmq::message_t CopyOf(const zmq::message_t& frame) {
    // Sending empties a message, so the record's envelopes are copied to serve for later sends
    // too.
    return zmq::message_t(frame.data(), frame.size());
}

}  // namespace

ZMAgentBase::ZMAgentBase(zmq::message_t&& identity) { info_.identity.move(identity); }

ZMAgentBase::~ZMAgentBase() { ZMAgentBase::close_socket(); }

void ZMAgentBase::close_socket() {
    if (!socket_) return;
    socket_->close();
    set_socket(Socket());
}

int ZMAgentBase::poll(int milliseconds) {
    if (!socket_ || item_.socket == nullptr) return -1;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    auto left = std::chrono::milliseconds(milliseconds);
    for (;;) {
        item_.revents = 0;
        try {
            return zmq::poll(&item_, 1, left);
        } catch (const zmq::error_t& e) {
            if (e.num() != EINTR) throw;
        }
        if (milliseconds < 0) continue;
        // A poll of 1000 ms interrupted after 400 ms waits again for up to 600 ms, so repeated
        // signals cannot stretch the wait.
        left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            item_.revents = 0;
            return 0;
        }
    }
}

short ZMAgentBase::revents() const { return item_.revents; }

bool ZMAgentBase::send_frames(const std::string& payload) {
    return send_frames(payload.data(), payload.data() + payload.size());
}

bool ZMAgentBase::send_frames(const std::vector<char>& payload) {
    return send_frames(payload.data(), payload.data() + payload.size());
}

bool ZMAgentBase::send_frames(const char* first, const char* last) {
    if (!socket_) return false;
    return SendFrame(*socket_, CopyOf(info_.envelope1), zmq::send_flags::sndmore) &&
           SendFrame(*socket_, CopyOf(info_.envelope2), zmq::send_flags::sndmore) &&
           SendFrame(*socket_,
                     zmq::message_t(static_cast<const void*>(first),
                                    static_cast<std::size_t>(last - first)),
                     zmq::send_flags::none);
}

std::size_t ZMAgentBase::receive_message(std::vector<zmq::message_t>& frames, std::size_t keep) {
    frames.clear();
    if (!socket_) return 0;
    std::size_t count = 0;
    bool more = true;
    while (more) {
        zmq::message_t frame;
        try {
            if (!socket_->recv(frame, zmq::recv_flags::none)) return count;
        } catch (const zmq::error_t& e) {
            if (e.num() != EINTR) throw;
            continue;
        }
        ++count;
        // Read before the move below, which leaves frame empty. With keep 3, a message of five
        // frames stores three and returns 5.
        more = frame.more();
        if (frames.size() < keep) frames.push_back(std::move(frame));
    }
    return count;
}

void ZMAgentBase::set_socket(Socket socket) {
    socket_ = std::move(socket);
    // The item holds the raw handle, so it must change together with socket_; a null handle makes
    // poll return -1.
    item_.socket = socket_ ? socket_->handle() : nullptr;
    item_.revents = 0;
}

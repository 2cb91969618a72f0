#pragma once

#include <string>
#include <zmq.hpp>

// The routing frames of one request: the agent's identity and the two
// envelope frames of the management program, copied into the
// acknowledgement and into every reply to that request. The envelope frames
// are opaque; the agent only sends them back. A request read from standard
// input travels with three empty frames and gets no reply.
class ZMRequestInfo {
public:
    zmq::message_t identity;
    zmq::message_t envelope1;
    zmq::message_t envelope2;

    ZMRequestInfo() = default;
    ZMRequestInfo(const std::string& identityText, const std::string& envelope1Text,
                  const std::string& envelope2Text);
    // Copies the bytes of each frame. Throws zmq::error_t when a frame cannot
    // be allocated.
    ZMRequestInfo(const ZMRequestInfo& other);
    ZMRequestInfo& operator=(const ZMRequestInfo& other);
    // Throw zmq::error_t when a frame cannot be moved.
    ZMRequestInfo(ZMRequestInfo&& other);
    ZMRequestInfo& operator=(ZMRequestInfo&& other);
    virtual ~ZMRequestInfo() = default;

    // The identity frame's bytes: the key of the reply socket.
    std::string IdentityText() const;
    // True when a reply can be routed: identity and first envelope frame are
    // not empty.
    bool IsRoutable() const;
};

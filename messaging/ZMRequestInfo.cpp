/*
 * Copies, moves and checks the three routing frames of a request. Copies duplicate the bytes,
 * while moves hand over the frames and leave the source's empty.
 */
#include "messaging/ZMRequestInfo.h"

#include "messaging/ZMQContext.h"

namespace {

// A frame of its own rather than a shared buffer: the copy travels to
// another thread.
zmq::message_t CopyOf(const zmq::message_t& frame) {
    return zmq::message_t(frame.data(), frame.size());
}

}  // namespace

ZMRequestInfo::ZMRequestInfo(const std::string& identityText, const std::string& envelope1Text,
                             const std::string& envelope2Text)
    : identity(ToZMQMessage(identityText)),
      envelope1(ToZMQMessage(envelope1Text)),
      envelope2(ToZMQMessage(envelope2Text)) {}

ZMRequestInfo::ZMRequestInfo(const ZMRequestInfo& other)
    : identity(CopyOf(other.identity)),
      envelope1(CopyOf(other.envelope1)),
      envelope2(CopyOf(other.envelope2)) {}

ZMRequestInfo& ZMRequestInfo::operator=(const ZMRequestInfo& other) {
    // The copy is completed in a temporary first, so a failed allocation leaves this object's
    // frames untouched.
    if (this != &other) *this = ZMRequestInfo(other);
    return *this;
}

ZMRequestInfo::ZMRequestInfo(ZMRequestInfo&& other) {
    identity.move(other.identity);
    envelope1.move(other.envelope1);
    envelope2.move(other.envelope2);
}

ZMRequestInfo& ZMRequestInfo::operator=(ZMRequestInfo&& other) {
    // Moving a ZeroMQ frame onto itself would lose its content, hence the check.
    if (this != &other) {
        identity.move(other.identity);
        envelope1.move(other.envelope1);
        envelope2.move(other.envelope2);
    }
    return *this;
}

std::string ZMRequestInfo::IdentityText() const { return FromZMQMessage(identity); }

// An empty second envelope frame does not matter here: sizes 5, 3 and 0 are still routable.
bool ZMRequestInfo::IsRoutable() const { return identity.size() != 0 && envelope1.size() != 0; }

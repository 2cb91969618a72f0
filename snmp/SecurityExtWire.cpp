/*
 * Builds the dotted object identifiers of the channel, each derived from a parent SnmpOid so that
 * a shared prefix is written once. A text is made on the first call of its accessor and kept in a
 * function-local static, so it does not depend on the order in which other files initialise their
 * globals, and callers may keep the reference.
 */
#include "snmp/SecurityExtWire.h"

#include <initializer_list>

#include "printerio/pelok/SnmpOid.h"

namespace SecurityExtWire {
namespace Objects {

namespace {

// A dot goes in only once the text has something in it: arcs 1, 3, 6 give 1.3.6, and no arcs give
// an empty text.
std::string Dotted(const SnmpOid& oid) {
    std::string text;
    for (std::uint32_t arc : oid.Arcs()) {
        if (!text.empty()) text += '.';
        text += std::to_string(arc);
    }
    return text;
}

const SnmpOid& AccessOid() {
    static const SnmpOid oid = SnmpObjects::Enterprise().Child({1, 1, 3, 1});
    return oid;
}

const SnmpOid& SecurityExtOid() {
    static const SnmpOid oid = AccessOid().Child({30, 2});
    return oid;
}

// The arcs passed in end in 0, the instance number SNMP gives a scalar object: {1, 0} becomes the
// enterprise identifier followed by .1.1.3.1.30.2.1.0.
std::string SecurityExtObject(std::initializer_list<std::uint32_t> arcs) {
    return Dotted(SecurityExtOid().Child(arcs));
}

// The plain tunnel is the communication library's; the secured one is its
// sibling.
const SnmpOid& D4SecureOid() {
    static const SnmpOid oid = SnmpObjects::PrinterObjects().Child({44, 1, 1, 3, 1});
    return oid;
}

}  // namespace

const std::string& ZmauthEnable() {
    static const std::string text = Dotted(AccessOid().Child({2, 33, 0}));
    return text;
}
const std::string& SecureMessage() {
    static const std::string text = SecurityExtObject({1, 0});
    return text;
}
const std::string& LoginControl() {
    static const std::string text = SecurityExtObject({2, 0});
    return text;
}
const std::string& LoginParameter() {
    static const std::string text = SecurityExtObject({3, 0});
    return text;
}
const std::string& LoginNonce() {
    static const std::string text = SecurityExtObject({7, 0});
    return text;
}
const std::string& LoginProof() {
    static const std::string text = SecurityExtObject({8, 0});
    return text;
}
const std::string& PrinterKey() {
    static const std::string text = SecurityExtObject({9, 0});
    return text;
}
// The tunnel texts end without an instance number, because SendRecvD4Command appends the command
// to them as further arcs.
const std::string& D4Plain() {
    static const std::string text = Dotted(SnmpObjects::D4CommandTunnel());
    return text;
}
const std::string& D4Secure() {
    static const std::string text = Dotted(D4SecureOid());
    return text;
}

}  // namespace Objects
}  // namespace SecurityExtWire

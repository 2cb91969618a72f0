#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "snmp/Asn1.h"
#include "snmp/Binary.h"
#include "snmp/OVSecureContext.h"
#include "snmp/SecurityExtLoginState.h"
#include "snmp/SecurityExtWire.h"
#include "support/PIOErr.h"
#include "support/String.h"

namespace printerIO {
class PrinterIOFacade;
}

class SnmpChannel;

namespace testing_only {
// Makes last the channel's last request id, so that the ids after the
// largest can go out without 2^31 requests before them. The programs never
// call this.
void SetLastRequestIdForTesting(SnmpChannel& channel, std::int32_t last);
}  // namespace testing_only

// An SNMPv1 client towards one LAN printer, over the transport's SendSnmp:
// plain GET and SET requests; secured requests, whose PDU travels in the
// secure envelope as the value of the secure-message object; the D4 command
// tunnel, plain or secured; and the SecurityExt login and logout, which give
// the envelope its keys.
//
// One request is one datagram and one reply. Request ids count 1, 2, ...
// per channel, 0 following 2^31 - 1 (never negative); a secured request
// carries the same id in its outer and inner PDU. Without a transport every request is
// Fatal. Replies are checked for the request id and a zero error status
// (else PrinterReply); a secured reply must also unwrap and name the same id
// inside; one with status 101 or 201 ends the login (IncorrectPassword,
// ConflictLogIn).
//
// Used by one thread at a time; it has no lock. Not copyable. The password
// and every key are wiped at logout and at destruction, and never logged.
class SnmpChannel {
public:
    // Request modes of the secured operations.
    static constexpr int kModePlain = 0;   // no MAC, no cipher: the login phases
    static constexpr int kModeSecure = 2;  // HMAC-SHA256 and AES-128-CBC: D4, logout

    using IntegerValues = std::vector<std::pair<std::string, int>>;

    // community: the community of every message (five lower-case ASCII
    // letters). Sends nothing.
    explicit SnmpChannel(std::string community = SecurityExtWire::kDefaultCommunity);
    SnmpChannel(const SnmpChannel&) = delete;
    SnmpChannel& operator=(const SnmpChannel&) = delete;
    // Releases the login state and wipes the keys.
    ~SnmpChannel();

    // io must stay live while it is attached (until the next SetTransport;
    // null detaches).
    void SetTransport(printerIO::PrinterIOFacade* io) { transport_ = io; }

    // The 10-byte client id: four random bytes, then this host's hardware
    // address (six more random bytes without one). Nothing without a
    // transport.
    void MakeClientId();
    // Sets the envelope's kinds for mode (any other mode leaves them).
    OVSecureContext& SelectKinds(int mode);
    // The envelope around pdu in mode; 0 or the envelope's OVErr code.
    int Protect(const Binary& pdu, int mode, Binary& envelope);
    // The plaintext and status (low 32 bits) of a received envelope in mode;
    // 0 or the envelope's OVErr code, plaintext and status then untouched.
    int Unprotect(const Binary& envelope, int mode, Binary& plaintext, int& status);

    // A plain request of pduType with the caller's varbind list; result is
    // the reply's varbind list. errorStatus is the reply's error status once
    // the reply names the request's id. A transport failure is logged and
    // returned.
    PIOErr SendRecvRequest(int pduType, const Asn1& varbinds, Asn1& result, int& errorStatus);
    // The same request secured in mode. PrinterReply when the envelope
    // cannot be made or the reply's cannot be read; errorStatus is the outer
    // reply's and then the inner PDU's.
    PIOErr SendRecvRequestSecurityExt(int pduType, const Asn1& varbinds, Asn1& result, int mode,
                                      int& errorStatus);
    // Whether the printer protects its management traffic: result is true
    // when zlkSnmpMibAccessZMAUTHEnable is at least 0. OK with false for a
    // printer not on the LAN or without the object (noSuchName, logged);
    // PrinterReply for any other failure; Fatal without transport (result
    // then untouched).
    PIOErr IsSecurityExtPrinter(bool& result);
    // A D4 command through the tunnel (secure: in mode 2). The answer's
    // first byte must be 0 (else PrinterReply); reply gets the bytes between
    // it and the answer's last byte.
    PIOErr SendRecvD4Command(const std::vector<std::uint8_t>& command,
                             std::vector<std::uint8_t>& reply, bool secure);
    PIOErr SendRecvD4CommandSecure(const std::vector<std::uint8_t>& command,
                                   std::vector<std::uint8_t>& reply) {
        return SendRecvD4Command(command, reply, true);
    }

    // One object: a plain GET of an INTEGER, and the secured GET and SETs.
    PIOErr GetInteger(const std::string& oid, int& value, int& errorStatus);
    PIOErr GetOctets(const std::string& oid, Binary& value, int mode, int& errorStatus);
    PIOErr SetInteger(const std::string& oid, int value, int mode, int& errorStatus);
    PIOErr SetOctets(const std::string& oid, const Binary& value, int mode, int& errorStatus);
    // Several INTEGERs in one secured SET, the varbinds in the given order.
    PIOErr SetIntegers(const IntegerValues& values, int mode, int& errorStatus);

    // Varbind helpers: a value appended to a varbind, a value read from
    // varbind index of a list (its child 1; nothing there reads as empty).
    static void AppendInteger(Asn1& varbind, int value);
    // An OCTET STRING of text up to its first zero byte.
    static void AppendText(Asn1& varbind, const std::string& text);
    static void AppendOctets(Asn1& varbind, const Binary& bytes);
    static void ReadInteger(const Asn1& varbinds, int index, int& value);
    static void ReadOctets(const Asn1& varbinds, int index, Binary& bytes);
    static void ReadText(const Asn1& varbinds, int index, std::string& text);

    // The id of the request after the one that used last: last + 1, or 0
    // when that would overflow.
    static std::int32_t RequestIdAfter(std::int32_t last);

    // The check of every reply PDU, outer and inner: PrinterReply unless
    // the PDU carries id; then errorStatus is its error status, and
    // PrinterReply unless that is 0.
    static PIOErr CheckPdu(const Asn1& pdu, std::int32_t id, int& errorStatus);

    // The four-phase login with the printer's administrator password (at
    // most 255 bytes, else IncorrectPassword without any traffic). On
    // success the envelope's keys are the password and the agreed secret.
    // A failed phase returns its code; PrinterReply for a nonce that is
    // empty or longer than 32 bytes and for a printer point that is not 65
    // bytes on the curve; Fatal when no key pair can be made. Logs each
    // phase under "SecurityExtLogin", never the password.
    PIOErr SecurityExtLogin(const std::string& password);
    // Ends the login on the printer (a SET in mode 2) and, whatever the
    // answer, releases the login state and wipes the keys. The SET's result.
    PIOErr SecurityExtLogout();

private:
    friend void testing_only::SetLastRequestIdForTesting(SnmpChannel&, std::int32_t);

    std::int32_t NextRequestId();
    // The PDU of pduType with id, error status 0, error index 0, varbinds.
    static Asn1 MakePdu(int pduType, std::int32_t id, const Asn1& varbinds);
    // The SNMPv1 message around that PDU, with the channel's community.
    Asn1 MakeMessage(int pduType, std::int32_t id, const Asn1& varbinds) const;
    // Sends an encoded message and reads the answering datagram.
    PIOErr Exchange(const Binary& message, Binary& reply);
    // Releases the login state on a status-101 or status-201 reply.
    PIOErr RefusalOf(int status);
    // Phase 3 of the login: a new key pair and the proof.
    PIOErr SendProof(const std::string& password);
    // Phase 4: the printer's point and the agreed secret.
    PIOErr AgreeKey();

    const std::string community_;
    printerIO::PrinterIOFacade* transport_ = nullptr;  // not owned
    std::int32_t requestId_ = 0;                       // the last id used
    OVSecureContext secure_;
    bool clientIdMade_ = false;
    SecurityExtLoginState login_;
    const zelko::String text_;  // the text of every request record
};

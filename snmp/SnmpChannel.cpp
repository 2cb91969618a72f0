/*
 * Carries SNMPv1 requests to one printer and checks what comes back. A plain request goes from
 * varbind list to PDU to message, out through Exchange, and its reply through CheckPdu. A secured
 * request first wraps its encoded PDU with Protect and sends the envelope as the value of one
 * outer varbind; the reply is checked, unwrapped and checked again inside. Both kinds draw on one
 * id counter, and the secured ones share one envelope context whose kinds are set anew for each
 * wrap and unwrap. A transport has to be attached before any request.
 */
#include "snmp/SnmpChannel.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <sstream>

#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"
#include "escp/EscpCommand.h"
#include "printerio/PrinterIOFacade.h"
#include "snmp/OVReplyInfo.h"
#include "snmp/OVSecureMessage.h"
#include "support/Logger.h"

namespace {

constexpr std::size_t kClientIdLength = OVSecureMessage::kClientIdLength;
constexpr std::size_t kRandomPrefix = 4;  // bytes of the client id before the hardware address

// How an OVErr code reads in a log line.
std::string OVErrText(int code) {
    std::ostringstream text;
    // Shown as 32 unsigned bits, so a code of -1 reads 0xFFFFFFFF.
    text << "0x" << std::hex << std::uppercase << static_cast<std::uint32_t>(code);
    return text.str();
}

// The length is passed along with the pointer, so a zero byte inside an encoding does not end the
// text.
std::string AsText(const Binary& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.Data()),
                       static_cast<std::size_t>(bytes.Length()));
}

Binary AsBinary(const std::string& text) {
    return Binary(static_cast<const void*>(text.data()), static_cast<int>(text.size()));
}

// The shell for a varbind, a varbind list and a whole message, all of which are universal
// SEQUENCEs in SNMP.
Asn1 EmptySequence() { return Asn1(Asn1::kSequence, Asn1::kUniversal, Asn1::kConstructed); }

// A varbind of oid with no value yet.
Asn1 Varbind(const std::string& oid) {
    Asn1 varbind = EmptySequence();
    // Position -1 appends: the name becomes child 0 and the value added later child 1, the places
    // FirstValue and the Read helpers look in.
    varbind.InsertChild(Asn1(oid, Asn1::kObjectIdentifier, Asn1::kUniversal), -1);
    return varbind;
}

// A varbind asking for oid's value.
Asn1 GetVarbind(const std::string& oid) {
    Asn1 varbind = Varbind(oid);
    // A GET carries NULL in the place where the reply will hold the value.
    varbind.InsertChild(Asn1(Asn1::kNull, Asn1::kUniversal, Asn1::kPrimitive), -1);
    return varbind;
}

// Even a single varbind needs this wrapper, since the last child of a PDU is a list of varbinds.
Asn1 ListOf(const Asn1& varbind) {
    Asn1 list = EmptySequence();
    list.InsertChild(varbind, -1);
    return list;
}

// The value of the first varbind of a list.
Asn1 FirstValue(const Asn1& varbinds) { return varbinds.GetChild(0).GetChild(1); }

}  // namespace

SnmpChannel::SnmpChannel(std::string community) : community_(std::move(community)) {}

// login_ releases its key material in its own destructor; transport_ is borrowed and left alone.
SnmpChannel::~SnmpChannel() = default;

void SnmpChannel::MakeClientId() {
    // An earlier client id and clientIdMade_ stay as they were.
    if (transport_ == nullptr) return;
    std::string id(kClientIdLength, '\0');
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (std::size_t i = 0; i < kRandomPrefix; ++i) id[i] = static_cast<char>(std::rand() & 0xFF);
    std::vector<std::uint8_t> mac;
    // An address of fewer than 10 - 4 = 6 bytes counts as none, because the copy below reads six
    // bytes from mac. Of a longer one only the first six are used.
    if (transport_->GetLocalMac(mac) == PIOErr::OK &&
        mac.size() >= kClientIdLength - kRandomPrefix) {
        std::memcpy(&id[kRandomPrefix], mac.data(), kClientIdLength - kRandomPrefix);
    } else {
        for (std::size_t i = kRandomPrefix; i < kClientIdLength; ++i) {
            id[i] = static_cast<char>(std::rand() & 0xFF);
        }
    }
    secure_.clientId = id;
    clientIdMade_ = true;
}

// Hands out secure_ itself and not a copy, because the envelope steps write to it: BuildHeader
// stores a new IV, ParseHeader the received IV and, while there is no client id, the received one.
// The kinds chosen here stay in force until the next call with a known mode.
OVSecureContext& SnmpChannel::SelectKinds(int mode) {
    if (mode == kModePlain) {
        secure_.macKind = OVSecureContext::kMacNone;
        secure_.cipherKind = OVSecureContext::kCipherNone;
    } else if (mode == kModeSecure) {
        secure_.macKind = OVSecureContext::kMacHmacSha256;
        secure_.cipherKind = OVSecureContext::kCipherAes128Cbc;
    }
    return secure_;
}

int SnmpChannel::Protect(const Binary& pdu, int mode, Binary& envelope) {
    std::string out;
    const int rc = OVOpenSSLWrapper::GetInstance().Protect(AsText(pdu), out, SelectKinds(mode));
    // A failure leaves the caller's envelope as it was.
    if (rc == 0) envelope = AsBinary(out);
    return rc;
}

int SnmpChannel::Unprotect(const Binary& envelope, int mode, Binary& plaintext, int& status) {
    std::string text;
    OVReplyInfo info;
    const int rc =
        OVOpenSSLWrapper::GetInstance().Unprotect(AsText(envelope), text, info, SelectKinds(mode));
    if (rc != 0) return rc;
    plaintext = AsBinary(text);
    // Only the low 32 bits count: a status of 0x100000065 would become 0x65, which is 101.
    status = static_cast<int>(static_cast<std::uint32_t>(info.status));
    return rc;
}

// The largest value is tested before adding, since signed overflow is undefined in C++: 2147483646
// gives 2147483647, and that gives 0.
std::int32_t SnmpChannel::RequestIdAfter(std::int32_t last) {
    return last == std::numeric_limits<std::int32_t>::max() ? 0 : last + 1;
}

// The id is used up here, even when the request then fails, so a retry goes out under a new one.
std::int32_t SnmpChannel::NextRequestId() {
    requestId_ = RequestIdAfter(requestId_);
    return requestId_;
}

namespace testing_only {

void SetLastRequestIdForTesting(SnmpChannel& channel, std::int32_t last) {
    channel.requestId_ = last;
}

}  // namespace testing_only

// The order of the children is the SNMPv1 layout, and replies share it: CheckPdu reads the id from
// child 0 and the error status from child 1, and the request methods take the varbinds from child
// 3.
Asn1 SnmpChannel::MakePdu(int pduType, std::int32_t id, const Asn1& varbinds) {
    Asn1 pdu(pduType, Asn1::kContext, Asn1::kConstructed);
    pdu.InsertChild(Asn1(static_cast<int>(id)), -1);
    pdu.InsertChild(Asn1(0), -1);
    pdu.InsertChild(Asn1(0), -1);
    pdu.InsertChild(varbinds, -1);
    return pdu;
}

// Version, community and PDU become children 0, 1 and 2, which is why a reply is opened with
// GetChild(2).
Asn1 SnmpChannel::MakeMessage(int pduType, std::int32_t id, const Asn1& varbinds) const {
    Asn1 message = EmptySequence();
    message.InsertChild(Asn1(SecurityExtWire::kSnmpVersion1), -1);
    message.InsertChild(Asn1(community_, Asn1::kOctetString, Asn1::kUniversal), -1);
    message.InsertChild(MakePdu(pduType, id, varbinds), -1);
    return message;
}

// Uses transport_ without testing it, so a caller must have ruled out null first, as both request
// methods do before they draw an id.
PIOErr SnmpChannel::Exchange(const Binary& message, Binary& reply) {
    EscpCommand request;
    request.bytes.assign(message.Data(), message.Data() + message.Length());
    request.type = CommandType::Snmp;
    request.flags = 0;
    request.text = text_;
    EscpCommand answer;
    const PIOErr rc = transport_->SendSnmp(request, &answer);
    if (rc == PIOErr::OK)
        reply = Binary(answer.bytes.data(), static_cast<int>(answer.bytes.size()));
    return rc;
}

PIOErr SnmpChannel::CheckPdu(const Asn1& pdu, std::int32_t id, int& errorStatus) {
    // The id is compared first, so a reply to another request leaves errorStatus untouched: with
    // id 7 expected and 6 received, the result is PrinterReply and the caller's errorStatus keeps
    // its old value. IsSecurityExtPrinter relies on this.
    if (pdu.GetChild(0).IntValue() != id) return PIOErr::PrinterReply;
    errorStatus = pdu.GetChild(1).IntValue();
    return errorStatus == 0 ? PIOErr::OK : PIOErr::PrinterReply;
}

PIOErr SnmpChannel::SendRecvRequest(int pduType, const Asn1& varbinds, Asn1& result,
                                    int& errorStatus) {
    if (transport_ == nullptr) return PIOErr::Fatal;
    const std::int32_t id = NextRequestId();
    Binary reply;
    const PIOErr rc = Exchange(MakeMessage(pduType, id, varbinds).Encode(), reply);
    if (rc != PIOErr::OK) {
        ZLOG("SendSnmp error ", rc);
        return rc;
    }
    const Asn1 pdu = Asn1(reply).GetChild(2);
    const PIOErr checked = CheckPdu(pdu, id, errorStatus);
    // The caller's result changes only for an accepted reply.
    if (checked == PIOErr::OK) result = pdu.GetChild(3);
    return checked;
}

// Expects status 101 or 201: any value other than 101 is reported as ConflictLogIn.
PIOErr SnmpChannel::RefusalOf(int status) {
    login_.Release();
    return status == SecurityExtWire::Status::kIncorrectPassword ? PIOErr::IncorrectPassword
                                                                 : PIOErr::ConflictLogIn;
}

PIOErr SnmpChannel::SendRecvRequestSecurityExt(int pduType, const Asn1& varbinds, Asn1& result,
                                               int mode, int& errorStatus) {
    if (transport_ == nullptr) return PIOErr::Fatal;
    const std::int32_t id = NextRequestId();
    Binary envelope;
    // What gets wrapped is the bare PDU; version and community appear only on the outer message.
    int wrapped = Protect(MakePdu(pduType, id, varbinds).Encode(), mode, envelope);
    if (wrapped != 0) {
        ZLOG("Protect error ", OVErrText(wrapped));
        return PIOErr::PrinterReply;
    }
    // The outer request is a GET even when the inner PDU is a SET. Its varbind carries the
    // envelope where a plain GET would carry NULL, and the reply's envelope comes back in the same
    // place.
    Asn1 carrier = Varbind(SecurityExtWire::Objects::SecureMessage());
    AppendOctets(carrier, envelope);
    Binary reply;
    const PIOErr rc = Exchange(
        MakeMessage(SecurityExtWire::Pdu::kGetRequest, id, ListOf(carrier)).Encode(), reply);
    if (rc != PIOErr::OK) {
        ZLOG("SendSnmp error ", rc);
        return rc;
    }
    const Asn1 outer = Asn1(reply).GetChild(2);
    PIOErr checked = CheckPdu(outer, id, errorStatus);
    // An outer refusal ends here with the outer error status. Past this point errorStatus is 0
    // until the inner check sets it.
    if (checked != PIOErr::OK) return checked;

    Binary plaintext;
    int status = 0;
    wrapped = Unprotect(FirstValue(outer.GetChild(3)).ContentBytes(), mode, plaintext, status);
    if (wrapped != 0) {
        ZLOG("Unprotect error ", OVErrText(wrapped));
        return PIOErr::PrinterReply;
    }
    // These two statuses are settled before the plaintext is read as a PDU; any other value goes
    // on to the inner check.
    if (status == SecurityExtWire::Status::kIncorrectPassword ||
        status == SecurityExtWire::Status::kConflictLogIn) {
        return RefusalOf(status);
    }
    // The answer inside must be this request's, and say it was carried out.
    const Asn1 inner(plaintext);
    checked = CheckPdu(inner, id, errorStatus);
    if (checked == PIOErr::OK) result = inner.GetChild(3);
    return checked;
}

PIOErr SnmpChannel::IsSecurityExtPrinter(bool& result) {
    if (transport_ == nullptr) return PIOErr::Fatal;
    result = false;
    zelko::String address;
    // Only this code means that there is no LAN printer to ask. After any other one the GET below
    // decides the outcome.
    if (transport_->GetIPAddressString(address) == PIOErr::PrinterNotSupported) return PIOErr::OK;
    ZLOG("GetIPAddressString : ", address);
    int value = 0;
    int errorStatus = 0;
    const PIOErr rc = GetInteger(SecurityExtWire::Objects::ZmauthEnable(), value, errorStatus);
    if (rc != PIOErr::OK) {
        ZLOG("GetRequest zlkSnmpMibAccessZMAUTHEnable error ", rc);
        // errorStatus can be 2 only if a reply with the right id said so. After a transport
        // failure it is still 0, so that failure's own code is replaced by PrinterReply.
        return errorStatus == SecurityExtWire::kNoSuchName ? PIOErr::OK : PIOErr::PrinterReply;
    }
    // A value of 0 already gives true; only a negative one gives false.
    result = value >= 0;
    return PIOErr::OK;
}

PIOErr SnmpChannel::SendRecvD4Command(const std::vector<std::uint8_t>& command,
                                      std::vector<std::uint8_t>& reply, bool secure) {
    const Binary bytes(command.data(), static_cast<int>(command.size()));
    const std::string& prefix =
        secure ? SecurityExtWire::Objects::D4Secure() : SecurityExtWire::Objects::D4Plain();
    // The command travels inside the object name, as arcs behind the tunnel's own, and the answer
    // comes back as that object's value.
    const Asn1 varbind = GetVarbind(prefix + "." + bytes.DottedDecimal());
    Asn1 result;
    int errorStatus = 0;
    if (secure) {
        const PIOErr rc = SendRecvRequestSecurityExt(
            SecurityExtWire::Pdu::kGetRequest, ListOf(varbind), result, kModeSecure, errorStatus);
        if (rc != PIOErr::OK) {
            ZLOG("SendRecvRequestSecurityExt error ", rc);
            return rc;
        }
    } else {
        const PIOErr rc = SendRecvRequest(SecurityExtWire::Pdu::kGetRequest, ListOf(varbind),
                                          result, errorStatus);
        if (rc != PIOErr::OK) {
            ZLOG("SendRecvRequest error ", rc);
            return rc;
        }
    }
    const Binary answer = FirstValue(result).ContentBytes();
    if (answer.Get(0) != 0) return PIOErr::PrinterReply;
    // Cleared only once the answer is accepted, so a failure leaves the caller's reply alone. An
    // answer of one or two bytes leaves it empty; one of six bytes yields the middle four.
    reply.clear();
    // The printer frames its answer with a byte before and one after it.
    if (answer.Length() > 2) reply.assign(answer.Data() + 1, answer.Data() + answer.Length() - 1);
    return PIOErr::OK;
}

PIOErr SnmpChannel::GetInteger(const std::string& oid, int& value, int& errorStatus) {
    const Asn1 varbind = GetVarbind(oid);
    Asn1 result;
    const PIOErr rc =
        SendRecvRequest(SecurityExtWire::Pdu::kGetRequest, ListOf(varbind), result, errorStatus);
    // On failure value keeps what the caller put there, so a default set beforehand survives.
    if (rc == PIOErr::OK) ReadInteger(result, 0, value);
    return rc;
}

// The request goes in an envelope in either mode; kModePlain only leaves out the MAC and the
// cipher.
PIOErr SnmpChannel::GetOctets(const std::string& oid, Binary& value, int mode, int& errorStatus) {
    const Asn1 varbind = GetVarbind(oid);
    Asn1 result;
    const PIOErr rc = SendRecvRequestSecurityExt(SecurityExtWire::Pdu::kGetRequest, ListOf(varbind),
                                                 result, mode, errorStatus);
    if (rc == PIOErr::OK) ReadOctets(result, 0, value);
    return rc;
}

PIOErr SnmpChannel::SetInteger(const std::string& oid, int value, int mode, int& errorStatus) {
    return SetIntegers({{oid, value}}, mode, errorStatus);
}

PIOErr SnmpChannel::SetOctets(const std::string& oid, const Binary& value, int mode,
                              int& errorStatus) {
    Asn1 varbind = Varbind(oid);
    AppendOctets(varbind, value);
    Asn1 result;
    return SendRecvRequestSecurityExt(SecurityExtWire::Pdu::kSetRequest, ListOf(varbind), result,
                                      mode, errorStatus);
}

// All pairs share one PDU and one id, so a single error status answers for the whole set. Empty
// values still send a request, with an empty list.
PIOErr SnmpChannel::SetIntegers(const IntegerValues& values, int mode, int& errorStatus) {
    Asn1 list = EmptySequence();
    for (const auto& [oid, value] : values) {
        Asn1 varbind = Varbind(oid);
        AppendInteger(varbind, value);
        list.InsertChild(varbind, -1);
    }
    Asn1 result;
    return SendRecvRequestSecurityExt(SecurityExtWire::Pdu::kSetRequest, list, result, mode,
                                      errorStatus);
}

// The varbind must hold just its name, as Varbind makes it. After GetVarbind the NULL would
// already be child 1 and the value would land behind it.
void SnmpChannel::AppendInteger(Asn1& varbind, int value) { varbind.InsertChild(Asn1(value), -1); }

void SnmpChannel::AppendText(Asn1& varbind, const std::string& text) {
    varbind.InsertChild(Asn1(text, Asn1::kOctetString, Asn1::kUniversal), -1);
}

// Unlike AppendText, this keeps zero bytes, which envelopes and other binary values may contain.
void SnmpChannel::AppendOctets(Asn1& varbind, const Binary& bytes) {
    varbind.InsertChild(Asn1(bytes, Asn1::kOctetString, Asn1::kUniversal, Asn1::kPrimitive), -1);
}

// index counts varbinds from 0; within the varbind, child 0 is the name and child 1 the value.
void SnmpChannel::ReadInteger(const Asn1& varbinds, int index, int& value) {
    value = varbinds.GetChild(index).GetChild(1).IntValue();
}

void SnmpChannel::ReadOctets(const Asn1& varbinds, int index, Binary& bytes) {
    bytes = varbinds.GetChild(index).GetChild(1).ContentBytes();
}

void SnmpChannel::ReadText(const Asn1& varbinds, int index, std::string& text) {
    text = varbinds.GetChild(index).GetChild(1).ContentText();
}

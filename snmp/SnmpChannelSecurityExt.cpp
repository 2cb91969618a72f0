// The SecurityExt login and logout of the SNMP channel.
#include <algorithm>
#include <cstring>

#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"
#include "snmp/SnmpChannel.h"
#include "support/Logger.h"

namespace {

namespace Login = SecurityExtWire::Login;
namespace Objects = SecurityExtWire::Objects;

// The proof's key: the password up to its first zero byte, at most
// Login::kLoginKeyLimit bytes of it.
std::size_t LoginKeyLength(const std::string& password) {
    // When there is no zero byte, find returns npos, the largest size_t, so the size or the limit
    // decides. A password of "ab", a zero byte and "cd" gives at most 2, not 5.
    return std::min({password.find('\0'), password.size(), Login::kLoginKeyLimit});
}

// The login's steps log under the login's name.
void LogLogin(int line, const std::string& text) {
    zelko::Logger::GetInstance().Write("SecurityExtLogin", line, text);
}

}  // namespace

// Runs four phases in plain mode, each leaving in login_ what the next one needs: the nonce, then
// the own key pair, then the shared secret. The first failure ends the login, and secure_ gets its
// keys only after all four have succeeded.
PIOErr SnmpChannel::SecurityExtLogin(const std::string& password) {
    if (!clientIdMade_) MakeClientId();
    // Refused before login_ is released, so an overlong password leaves the state of an earlier
    // login as it was.
    if (password.size() > Login::kPasswordLimit) return PIOErr::IncorrectPassword;
    login_.Release();

    ZLOG("SecurityExt Login Phase.1 ");
    int errorStatus = 0;
    PIOErr rc = SetIntegers(
        {{Objects::LoginParameter(), Login::kParameter}, {Objects::LoginControl(), Login::kStart}},
        kModePlain, errorStatus);
    if (rc != PIOErr::OK) {
        ZLOG("SetRequestSecurityExt error ", rc);
        return rc;
    }

    ZLOG("SecurityExt Login Phase.2 ");
    Binary nonce;
    rc = GetOctets(Objects::LoginNonce(), nonce, kModePlain, errorStatus);
    if (rc != PIOErr::OK) {
        ZLOG("GetRequestSecurityExt error ", rc);
        return rc;
    }
    // Without a nonce the proof would prove nothing fresh.
    if (nonce.IsEmpty() || nonce.Length() > Login::kNonceBuffer) return PIOErr::PrinterReply;
    // The check above bounds this copy. SendProof signs and sends the whole nonce array, so the
    // bytes after a shorter nonce count in the proof too.
    std::memcpy(login_.nonce.data(), nonce.Data(), static_cast<std::size_t>(nonce.Length()));
    login_.nonceLength = nonce.Length();

    ZLOG("SecurityExt Login Phase.3 ");
    if ((rc = SendProof(password)) != PIOErr::OK) return rc;

    ZLOG("SecurityExt Login Phase.4 ");
    if ((rc = AgreeKey()) != PIOErr::OK) return rc;
    ZLOG("SecurityExt login succeeded");
    secure_.SetKeys(password, login_.secret, login_.secretLength);
    return PIOErr::OK;
}

// Needs the nonce already in login_, and must run before AgreeKey, which uses the private key made
// here.
PIOErr SnmpChannel::SendProof(const std::string& password) {
    OVOpenSSLWrapper& crypto = OVOpenSSLWrapper::GetInstance();
    // The length is checked as well because the copy below takes exactly kPointLength bytes.
    if (crypto.GenerateKeyPair(login_.ownPoint, login_.ownPointLength, login_.ownKey) != 0 ||
        login_.ownPointLength != Login::kPointLength) {
        LogLogin(__LINE__, "SecurityExt key pair failed");
        return PIOErr::Fatal;
    }
    // Our point, the nonce buffer, and the HMAC of both under the login key.
    constexpr int kSigned = Login::kPointLength + Login::kNonceBuffer;
    Binary proof(Login::kProofLength);
    std::memcpy(proof.Data(), login_.ownPoint, Login::kPointLength);
    std::memcpy(proof.Data() + Login::kPointLength, login_.nonce.data(), login_.nonce.size());
    // Signs the first kSigned bytes of the message in place, so both copies above have to come
    // first.
    if (crypto.HmacSha256(proof.Data(), kSigned,
                          reinterpret_cast<const std::uint8_t*>(password.data()),
                          static_cast<int>(LoginKeyLength(password)), login_.proof.data(),
                          login_.proofLength) != 0) {
        LogLogin(__LINE__, "SecurityExt proof failed");
        return PIOErr::Fatal;
    }
    std::memcpy(proof.Data() + kSigned, login_.proof.data(), login_.proof.size());
    int errorStatus = 0;
    return SetOctets(Objects::LoginProof(), proof, kModePlain, errorStatus);
}

// Combines the printer's point with the key from SendProof into login_.secret, which
// SecurityExtLogin then hands to secure_.
PIOErr SnmpChannel::AgreeKey() {
    Binary point;
    int errorStatus = 0;
    const PIOErr rc = GetOctets(Objects::PrinterKey(), point, kModePlain, errorStatus);
    if (rc != PIOErr::OK) return rc;
    // Only the exact length passes, since a fixed number of bytes is copied from the reply below.
    if (point.Length() != Login::kPointLength) {
        LogLogin(__LINE__,
                 MakeString("SecurityExt printer key of ", point.Length(), " bytes refused"));
        return PIOErr::PrinterReply;
    }
    std::memcpy(login_.printerPoint.data(), point.Data(), login_.printerPoint.size());
    if (OVOpenSSLWrapper::GetInstance().ComputeSharedSecret(
            login_.printerPoint.data(), Login::kPointLength, login_.ownKey, login_.secret,
            login_.secretLength) != 0) {
        LogLogin(__LINE__, "SecurityExt printer key refused: no key agreement");
        return PIOErr::PrinterReply;
    }
    return PIOErr::OK;
}

PIOErr SnmpChannel::SecurityExtLogout() {
    int errorStatus = 0;
    // This request goes out in secure mode, so it has to precede WipeKeys.
    const PIOErr rc = SetInteger(Objects::LoginControl(), Login::kEnd, kModeSecure, errorStatus);
    if (rc == PIOErr::OK) ZLOG("SecurityExt logout succeeded");
    // Runs whatever the request returned: a failed logout also drops the keys here, and the caller
    // still gets its error.
    login_.Release();
    secure_.WipeKeys();
    return rc;
}

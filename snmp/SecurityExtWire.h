#pragma once

#include <cstdint>
#include <string>

#include "PrinterLib/OrvandelSE/OVOpenSSLWrapper.h"
#include "printerio/pelok/LanWire.h"

// The wire constants of the secured SNMP channel, each defined once and the
// object identifiers built from their parents.
namespace SecurityExtWire {

// The community every message of the channel carries unless the channel is
// given another: five lower-case ASCII letters.
inline constexpr const char* kDefaultCommunity = "zelko";

inline constexpr int kSnmpVersion1 = LanWire::Snmp::kVersion1;

// PDU types (the tag number of a context-specific, constructed PDU).
namespace Pdu {
inline constexpr int kGetRequest = 0;
inline constexpr int kSetRequest = 3;
}  // namespace Pdu

// SNMP error status of a printer without the object asked for.
inline constexpr int kNoSuchName = 2;

// The maker's objects, as dotted texts. Each is valid for the whole run.
namespace Objects {
// access: enterprise .1.1.3.1; SecurityExt: access .30.2
const std::string& ZmauthEnable();    // access .2.33.0: zlkSnmpMibAccessZMAUTHEnable
const std::string& SecureMessage();   // SecurityExt .1.0: carries an envelope
const std::string& LoginControl();    // SecurityExt .2.0
const std::string& LoginParameter();  // SecurityExt .3.0
const std::string& LoginNonce();      // SecurityExt .7.0
const std::string& LoginProof();      // SecurityExt .8.0
const std::string& PrinterKey();      // SecurityExt .9.0
const std::string& D4Plain();         // the printer objects' D4 tunnel .2.1
const std::string& D4Secure();        // the printer objects' D4 tunnel .3.1
}  // namespace Objects

// Values and sizes of the login exchange.
namespace Login {
inline constexpr int kStart = 3;         // loginControl, phase 1
inline constexpr int kEnd = 4;           // loginControl, logout
inline constexpr int kParameter = 20;    // loginParameter, phase 1
inline constexpr int kNonceBuffer = 32;  // the longest nonce a printer may send
inline constexpr int kPointLength = OVOpenSSLWrapper::kPointLength;
inline constexpr int kMacLength = OVOpenSSLWrapper::kHmacSha256Length;
inline constexpr int kProofLength = kPointLength + kNonceBuffer + kMacLength;
inline constexpr std::size_t kPasswordLimit = 255;
// The proof's key is shorter than the password the envelope keeps.
inline constexpr std::size_t kLoginKeyLimit = 254;
}  // namespace Login

// The status of a secured reply that refuses the request.
namespace Status {
inline constexpr int kIncorrectPassword = 101;
inline constexpr int kConflictLogIn = 201;
}  // namespace Status

}  // namespace SecurityExtWire

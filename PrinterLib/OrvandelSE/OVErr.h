#pragma once

// Result codes of the cryptographic wrapper and the secure envelope; 0 is
// success. They never leave the secured SNMP channel.
namespace OVErr {
constexpr int OK = 0;
// A libcrypto call or an allocation failed.
constexpr int LibraryFailure = static_cast<int>(0x80000000u);
// A required pointer is missing, or a length is 0 or unusable.
constexpr int InvalidArgument = static_cast<int>(0x80000003u);
// A MAC kind or cipher kind the envelope does not support.
constexpr int Unsupported = static_cast<int>(0x80000004u);
// An integer field needs more than 8 bytes.
constexpr int IntegerTooLong = static_cast<int>(0x80000006u);
// Client id, kinds or MAC of a received envelope do not match.
constexpr int VerifyFailed = static_cast<int>(0x80003003u);
// A field of a received envelope is cut short or its length is unreadable.
constexpr int MalformedField = static_cast<int>(0x80003004u);
}  // namespace OVErr

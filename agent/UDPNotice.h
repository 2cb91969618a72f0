#pragma once

#include <picojson.h>

#include <string>

// The XML notices the agent broadcasts when a printer's media or current
// bank changed, for listeners on the network other than the management
// program. Each is sent once, never retried; failures are not reported.
namespace UDPNotice {

inline constexpr unsigned kPort = 30559;

// The media notice for mediaChanges["media"] (numbers joined by ","); false,
// out unchanged, when the member is no array or holds a non-number.
bool MediaText(const std::string& serial, const picojson::object& mediaChanges, std::string& out);
// The bank notice for bank["currentBank"]; false, out unchanged, when that
// is no number.
bool BankText(const std::string& serial, const picojson::object& bank, std::string& out);

// Broadcast the notice on a detached thread of their own, which owns its
// copies; nothing is sent when the text cannot be made. Never throw.
void SendUpdatedMediaNotice(const std::string& serial, const picojson::object& mediaChanges);
void SendCurrentBankNotice(const std::string& serial, const picojson::object& bank);

}  // namespace UDPNotice

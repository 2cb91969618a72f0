#pragma once

#include <picojson.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/CommandOutput.h"

// The independent SNMP codec of tests/sim/snmp_codec.py (pyasn1), run with
// Debian's interpreter: the tests check the agent's BER code against it.
namespace snmptest {

inline std::string CodecScript() {
    std::string path = __FILE__;  // .../tests/printerio/pelok/SnmpCodec.h
    return path.substr(0, path.rfind("/tests/")) + "/tests/sim/snmp_codec.py";
}

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

inline std::vector<std::uint8_t> Unhex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline std::string Run(const std::string& command, const std::string& argument) {
    const std::string line =
        "/usr/bin/python3 '" + CodecScript() + "' " + command + " '" + argument + "'";
    return testutil::CommandOutput(line);
}

// The message's fields as pyasn1 reads them ({"error": ...} when it cannot).
inline picojson::object Decode(const std::vector<std::uint8_t>& message) {
    picojson::value v;
    const std::string err = picojson::parse(v, Run("decode", Hex(message)));
    if (!err.empty() || !v.is<picojson::object>()) return {{"error", picojson::value(err)}};
    return v.get<picojson::object>();
}

// A response encoded by pyasn1 from its JSON description (see the script).
inline std::vector<std::uint8_t> Encode(const std::string& json) {
    return Unhex(Run("encode", json));
}

}  // namespace snmptest

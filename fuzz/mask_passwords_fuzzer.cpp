// fuzz-links: messaging
// Received requests are logged through MaskPasswords: whatever the text, it
// must not crash, and no password value of a text that parses may survive.
#include <picojson.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "messaging/JsonHelpers.h"

namespace {

bool Parses(const std::string& text, picojson::value& out) {
    try {
        return picojson::parse(out, text).empty();
    } catch (const std::exception&) {
        return false;
    }
}

bool IsPasswordKey(std::string key) {
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key == "password";
}

// Every password-keyed member holds the mask.
bool Masked(const picojson::value& value) {
    if (value.is<picojson::object>()) {
        for (const auto& member : value.get<picojson::object>()) {
            if (IsPasswordKey(member.first)) {
                if (!member.second.is<std::string>() ||
                    member.second.get<std::string>() != "******") {
                    return false;
                }
            } else if (!Masked(member.second)) {
                return false;
            }
        }
    } else if (value.is<picojson::array>()) {
        for (const auto& element : value.get<picojson::array>()) {
            if (!Masked(element)) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string masked = MaskPasswords(text);
    picojson::value input;
    if (!Parses(text, input)) {
        if (masked != text) std::abort();
        return 0;
    }
    picojson::value output;
    if (!Parses(masked, output) || !Masked(output)) std::abort();
    // Masking twice changes nothing more.
    if (MaskPasswords(masked) != masked) std::abort();
    return 0;
}

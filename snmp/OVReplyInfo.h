#pragma once

#include <cstdint>
#include <string>

// What a received envelope says about itself, as received.
struct OVReplyInfo {
    std::int64_t status = 0;  // the channel reads its low 32 bits
    std::string clientId;
    std::uint8_t macKind = 0;
    std::uint8_t cipherKind = 0;
};

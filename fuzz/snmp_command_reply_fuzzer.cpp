// fuzz-links: printerio_pelok
// Raw tunnel replies through the answer extractor, with a command taken from
// the input's first bytes. No input may read outside the reply, and an
// answer is always a tail of the reply.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "printerio/pelok/SnmpTunnel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t commandLength = data[0] % 16;
    if (size < 1 + commandLength) return 0;
    const std::vector<std::uint8_t> command(data + 1, data + 1 + commandLength);
    const std::vector<std::uint8_t> reply(data + 1 + commandLength, data + size);
    for (SnmpTunnel form : {SnmpTunnel::RemoteBlock, SnmpTunnel::D4Command}) {
        std::vector<std::uint8_t> out;
        if (ParseSnmpCommandReply(form, command.data(), command.size(), reply.data(), reply.size(),
                                  out) == 1) {
            if (out.empty() || out.size() > reply.size() ||
                std::memcmp(out.data(), reply.data() + reply.size() - out.size(), out.size()) !=
                    0) {
                std::abort();
            }
        }
    }
    std::vector<std::uint8_t> request;
    BuildSnmpCommandRequest(SnmpTunnel::D4Command, command.data(), command.size(), request);
    return 0;
}

// fuzz-links: families_k58 escp
// Arbitrary answers to the K58 ink slot query. Matching never reads
// outside the answer; a matched answer's count and states are read as the
// status update reads them; a refusal that echoes four bytes is never an
// answer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "escp/FieldName.h"
#include "families/k58/EscpCommandSpecK58.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool IsEchoedRefusal(const std::vector<unsigned char>& reply) {
    static const char kHead[] = "@BDC PS\r\nex:";
    static const char kTail[] = "NA;\f";
    const std::size_t head = sizeof kHead - 1, tail = sizeof kTail - 1;
    return reply.size() == head + 4 + tail && std::memcmp(reply.data(), kHead, head) == 0 &&
           std::memcmp(reply.data() + head + 4, kTail, tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ESCP::EscpCommandSpecK58 spec;
    const std::vector<unsigned char> reply(data, data + size);
    auto pack = spec.InkSlotState();
    const ReplyResult result = pack.ParseReply(reply);
    if (IsEchoedRefusal(reply)) Check(result == ReplyResult::NA);
    if (result != ReplyResult::OK) return 0;
    const auto* matched = pack.GetMatchedReply();
    // The answer without states has neither field.
    if (!matched->HasObj(ESCP::FieldName::kN1)) return 0;
    const unsigned count = matched->GetObj<unsigned char>(
        ESCP::EscpValueElementBase<unsigned char>(ESCP::FieldName::kN1, 0));
    const std::vector<unsigned char> states = matched->GetObj<std::vector<unsigned char>>(
        ESCP::EscpArray(ESCP::FieldName::kReplyField, 0));
    Check(states.size() <= size);
    const std::vector<int> kept(states.begin(),
                                states.begin() + std::min<std::size_t>(count, states.size()));
    Check(kept.size() <= 255);
    return 0;
}

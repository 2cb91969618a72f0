// fuzz-links: families_k58 escp
// Arbitrary answers to the K58 ink slot query. Matching never reads
// outside the answer; a matched answer's count and states are read as the
// status update reads them; a reply that starts with a refusal, one that
// echoes four bytes included, is never an answer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "escp/FieldName.h"
#include "families/k58/EscpCommandSpecK58.h"
#include "families/k58/FamilyK58.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool StartsWith(const std::vector<unsigned char>& reply, std::size_t at, const char* text) {
    const std::size_t size = std::strlen(text);
    return reply.size() >= at + size && std::memcmp(reply.data() + at, text, size) == 0;
}

bool IsRefusal(const std::vector<unsigned char>& reply) {
    static const char kHead[] = "@BDC PS\r\nex:";
    static const std::size_t kEcho = 4;
    if (StartsWith(reply, 0, "ex:NA;\f")) return true;
    if (!StartsWith(reply, 0, kHead)) return false;
    const std::size_t head = sizeof kHead - 1;
    return StartsWith(reply, head, "NA;\f") || StartsWith(reply, head + kEcho, "NA;\f");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const PrinterLib::FamilyK58 family;
    static const ESCP::EscpCommandSpecK58 spec(family.BankCount());
    const std::vector<unsigned char> reply(data, data + size);
    auto pack = spec.InkSlotState();
    const ReplyResult result = pack.ParseReply(reply);
    if (IsRefusal(reply)) Check(result == ReplyResult::NA);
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

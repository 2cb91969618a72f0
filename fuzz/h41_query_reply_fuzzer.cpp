// fuzz-links: families_h41 escp
// Arbitrary answers to the H41 warning and ink-cartridge queries. Matching
// never reads outside the answer; a reply that starts with a refusal is
// never an answer; an answer's field holds no more than the reply's bytes
// after the header and the two count bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "escp/FieldName.h"
#include "families/h41/EscpCommandSpecH41.h"
#include "families/h41/FamilyH41.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr char kHead[] = "@BDC PS\r\nex:";
constexpr std::size_t kHeadSize = sizeof kHead - 1;
constexpr std::size_t kCounts = 2;

bool StartsWith(const std::vector<unsigned char>& reply, std::size_t at, const char* text) {
    const std::size_t size = std::strlen(text);
    return reply.size() >= at + size && std::memcmp(reply.data() + at, text, size) == 0;
}

bool IsRefusal(const std::vector<unsigned char>& reply) {
    return StartsWith(reply, 0, "ex:NA;\f") ||
           (StartsWith(reply, 0, kHead) && StartsWith(reply, kHeadSize, "NA;\f"));
}

template <typename Pack>
void Match(Pack pack, ESCP::ElementName field, const std::vector<unsigned char>& reply) {
    const ReplyResult result = pack.ParseReply(reply);
    if (IsRefusal(reply)) Check(result == ReplyResult::NA);
    if (result != ReplyResult::OK) return;
    Check(StartsWith(reply, 0, kHead) && reply.size() >= kHeadSize + kCounts);
    const std::vector<unsigned char> bytes =
        pack.GetMatchedReply()->template GetObj<std::vector<unsigned char>>(
            ESCP::EscpArray(field, 0));
    Check(bytes.size() <= reply.size() - kHeadSize - kCounts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const PrinterLib::FamilyH41 family;
    static const ESCP::EscpCommandSpecH41 spec(family.BankCount());
    const std::vector<unsigned char> reply(data, data + size);
    Match(spec.QueryWarningInformation(), ESCP::FieldName::kWarningInformation, reply);
    Match(spec.QueryInkCartridgeInfo(), ESCP::FieldName::kInkCartridgeInfo, reply);
    return 0;
}

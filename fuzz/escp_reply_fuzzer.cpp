// fuzz-links: families_k47
// Printer replies against the reply forms of every catalogue entry. No
// input may throw (the catalogue's forms are sound), read outside the reply,
// or leave a matched form whose fields break their size rules.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

#include "escp/EscpCommandSpec.h"
#include "families/k47/FamilyK47.h"

namespace {

const PrinterLib::Family& K47Family() {
    static const PrinterLib::FamilyK47 family;
    return family;
}

using Bytes = std::vector<unsigned char>;

void CheckFields(const ESCP::ReplyDefine& reply, std::size_t replySize) {
    for (const ESCP::EscpElement& element : reply.GetElements()) {
        std::visit(
            [replySize](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_base_of_v<ESCP::EscpArray, E>) {
                    if (e.IsFixedSize() && e.Size() != e.GetFixedSize()) std::abort();
                    if (!e.IsFixedSize() && e.Size() > replySize) std::abort();
                }
            },
            element);
    }
}

template <typename Pack>
void Match(Pack pack, const Bytes& reply) {
    const ReplyResult result = pack.ParseReply(reply);
    const ESCP::ReplyDefine* matched = pack.GetMatchedReply();
    if (result == ReplyResult::FAILED || result == ReplyResult::NOT_DEFINED) {
        if (matched != nullptr) std::abort();
        return;
    }
    if (matched == nullptr || matched->GetResult() != result) std::abort();
    CheckFields(*matched, reply.size());
    // A pack matches the same way again.
    if (pack.ParseReply(reply) != result) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<ESCP::EscpCommandSpec> spec =
        ESCP::EscpCommandSpec::Create(K47Family(), "");
    const Bytes reply(data, data + size);
    try {
        Match(spec->Inquiry(), reply);
        Match(spec->LongTermInfo(), reply);
        Match(spec->DeviceID(), reply);
        Match(spec->FirmwareVersion(), reply);
        Match(spec->JobInfo(), reply);
        Match(spec->Preheat(), reply);
        Match(spec->WriteMediaParameter(), reply);
        Match(spec->ReadMediaParameter(), reply);
        Match(spec->MediaFeedAdjustment(), reply);
        Match(spec->WriteMediaBackupData(), reply);
        Match(spec->ReadMediaBackupData(), reply);
        Match(spec->MediaInfo(), reply);
        Match(spec->SelectMedia(), reply);
        Match(spec->InitializeMedia(), reply);
        Match(spec->ErrorInfo(), reply);
        Match(spec->PrinterInfoBlock(), reply);
        Match(spec->DefaultMediaInfo(), reply);
        Match(spec->InkSlotState(), reply);
        Match(spec->FriendlyName(), reply);
        Match(spec->ClockSetting(), reply);
        Match(spec->StatusSheetData(), reply);
        // The entries without replies answer NOT_DEFINED to anything.
        Match(spec->InitializePrinter(), reply);
        Match(spec->EnterRemoteMode(), reply);
        Match(spec->ExitRemoteMode(), reply);
        Match(spec->JobAttribute(), reply);
        Match(spec->PaperPath(), reply);
        Match(spec->NozzleCheck(), reply);
        Match(spec->Cleaning(), reply);
    } catch (...) {
        std::abort();
    }
    return 0;
}

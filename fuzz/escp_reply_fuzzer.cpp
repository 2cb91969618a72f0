// fuzz-links: families_k47
// Printer replies against the reply forms of every catalogue entry. No
// input may throw (the catalogue's forms are sound), read outside the reply,
// or leave a matched form whose fields break their size rules. Entries the
// family does not have are skipped.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "escp/EscpCommandSpec.h"
#include "families/k47/FamilyK47.h"
#include "support/ImplementationError.h"

namespace {

// The family is built on the first call and lives until the process exits, so the reference stays
// valid for every later input.
const PrinterLib::Family& K47Family() {
    static const PrinterLib::FamilyK47 family;
    return family;
}

using Bytes = std::vector<unsigned char>;

// Visits each element of a matched form with its actual type. Only arrays have a size to check;
// other kinds of element pass through untouched.
void CheckFields(const ESCP::ReplyDefine& reply, std::size_t replySize) {
    for (const ESCP::EscpElement& element : reply.GetElements()) {
        std::visit(
            [replySize](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                // The test has to be made at compile time: a plain if would need every type in the
                // variant to have the size methods used below.
                if constexpr (std::is_base_of_v<ESCP::EscpArray, E>) {
                    if (e.IsFixedSize() && e.Size() != e.GetFixedSize()) std::abort();
                    // The bound is the whole reply, headers included, so it is a loose one: for a
                    // 10-byte reply an array of 10 passes and one of 11 aborts.
                    if (!e.IsFixedSize() && e.Size() > replySize) std::abort();
                }
            },
            element);
    }
}

template <typename Pack>
void Match(Pack pack, const Bytes& reply) {
    // The first result decides what the pack must now hold. All use of the matched form comes
    // before the second ParseReply, so the checks describe the first match.
    const ReplyResult result = pack.ParseReply(reply);
    const ESCP::ReplyDefine* matched = pack.GetMatchedReply();
    // These two results mean that no form fitted, so a form left behind would be stale. Any other
    // result, a refusal included, must come with the form that gave it.
    if (result == ReplyResult::FAILED || result == ReplyResult::NOT_DEFINED) {
        if (matched != nullptr) std::abort();
        return;
    }
    if (matched == nullptr || matched->GetResult() != result) std::abort();
    CheckFields(*matched, reply.size());
    // A pack matches the same way again.
    if (pack.ParseReply(reply) != result) std::abort();
}

// Matches the reply against entry's pack, unless the family has no such
// entry. Only the making of the pack may throw.
template <typename Entry>
void MatchEntry(Entry entry, const Bytes& reply) {
    // The optional lets the pack be made inside the try block and still be used after it. The
    // decltype only names the pack's type and does not call entry.
    std::optional<decltype(entry())> pack;
    try {
        pack.emplace(entry());
    } catch (const zelko::implementation_error&) {
        return;
    }
    // This stays outside the try block: an implementation_error thrown while matching must reach
    // the caller's catch and abort, not pass for a missing entry.
    Match(std::move(*pack), reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and reused for all later ones. Being static, it can be named in the
    // lambdas below without a capture.
    static const std::unique_ptr<ESCP::EscpCommandSpec> spec =
        ESCP::EscpCommandSpec::Create(K47Family(), "");
    const Bytes reply(data, data + size);
    try {
        // The lambda delays the call until MatchEntry is inside its own try block. Called here
        // directly, an entry the family lacks would throw to the outer catch and abort the run.
        MatchEntry([] { return spec->Inquiry(); }, reply);
        MatchEntry([] { return spec->LongTermInfo(); }, reply);
        MatchEntry([] { return spec->DeviceID(); }, reply);
        MatchEntry([] { return spec->FirmwareVersion(); }, reply);
        MatchEntry([] { return spec->JobInfo(); }, reply);
        MatchEntry([] { return spec->Preheat(); }, reply);
        MatchEntry([] { return spec->WriteMediaParameter(); }, reply);
        MatchEntry([] { return spec->ReadMediaParameter(); }, reply);
        MatchEntry([] { return spec->MediaFeedAdjustment(); }, reply);
        MatchEntry([] { return spec->WriteMediaBackupData(); }, reply);
        MatchEntry([] { return spec->ReadMediaBackupData(); }, reply);
        MatchEntry([] { return spec->MediaInfo(); }, reply);
        MatchEntry([] { return spec->SelectMedia(); }, reply);
        MatchEntry([] { return spec->InitializeMedia(); }, reply);
        MatchEntry([] { return spec->ErrorInfo(); }, reply);
        MatchEntry([] { return spec->PrinterInfoBlock(); }, reply);
        MatchEntry([] { return spec->DefaultMediaInfo(); }, reply);
        MatchEntry([] { return spec->InkSlotState(); }, reply);
        MatchEntry([] { return spec->FriendlyName(); }, reply);
        MatchEntry([] { return spec->ClockSetting(); }, reply);
        MatchEntry([] { return spec->StatusSheetData(); }, reply);
        MatchEntry([] { return spec->CopyMediaAdjustment(); }, reply);
        MatchEntry([] { return spec->GetDefaultMediaParametersK63(); }, reply);
        MatchEntry([] { return spec->QueryWarningInformation(); }, reply);
        MatchEntry([] { return spec->QueryInkCartridgeInfo(); }, reply);
        // The entries without replies answer NOT_DEFINED to anything.
        MatchEntry([] { return spec->InitializePrinter(); }, reply);
        MatchEntry([] { return spec->EnterRemoteMode(); }, reply);
        MatchEntry([] { return spec->ExitRemoteMode(); }, reply);
        MatchEntry([] { return spec->JobAttribute(); }, reply);
        MatchEntry([] { return spec->PaperPath(); }, reply);
        MatchEntry([] { return spec->NozzleCheck(); }, reply);
        MatchEntry([] { return spec->Cleaning(); }, reply);
        MatchEntry([] { return spec->RemoteSV(); }, reply);
        MatchEntry([] { return spec->CleanHeadExtended(); }, reply);
    } catch (...) {
        // Whatever arrives here was thrown by matching, or by making a pack with some other
        // exception type.
        std::abort();
    }
    return 0;
}

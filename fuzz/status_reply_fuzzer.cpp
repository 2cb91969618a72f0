// fuzz-links: PrinterLib families_k47
// Arbitrary status blocks through the status decoders and the status
// object. Nothing may read outside the block, throw, or give a status code
// a printer cannot send.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "PrinterLib/StatusReplyLight.h"
#include "PrinterLib/VerrinSequence.h"
#include "families/k47/FamilyK47.h"

namespace {

// Built on the first call and kept until the process ends, so all inputs share one family object.
const PrinterLib::Family& K47Family() {
    static const PrinterLib::FamilyK47 family;
    return family;
}

// Rules that move the inks about and take any number of tanks, so the
// permuted paths are read too.
const PrinterLib::StatusRules& PermutedRules() {
    // The lambda runs once: it copies the family's own rules and changes the fields named here, so
    // the other rules stay those of K47.
    static const PrinterLib::StatusRules rules = [] {
        PrinterLib::StatusRules r = K47Family().GetStatusRules();
        r.inks.counts = {8};
        // Each of 0 to 7 stands here once, matching the count of 8 set above.
        r.inks.order = {7, 3, 6, 2, 5, 1, 4, 0};
        r.inks.lowWarningLast = 40;
        r.inks.cleaningColorName = 19;
        r.inks.initialSlotStates = 8;
        // With this value the tank check in ReadEverything accepts a list of any length.
        r.tanks.count = PrinterLib::StatusRules::kAnyCount;
        r.tanks.valueCodes = true;
        r.mediaRecordMin = 15;
        return r;
    }();
    return rules;
}

using PrinterLib::StatusReply;

bool HasCount(const std::vector<int>& counts, size_t n) {
    return std::find(counts.begin(), counts.end(), static_cast<int>(n)) != counts.end();
}

// Aborts rather than asserts, so that a failed check stops the run even when NDEBUG is defined.
void Check(bool ok) {
    if (!ok) std::abort();
}

// Calls the readers for their memory accesses and exceptions; most results are dropped, and the
// status code, some list sizes and the JSON result are checked. Runs on an offline copy and a
// moved-from reply too, so no check may assume a filled reply.
void ReadEverything(const StatusReply& reply) {
    const int code = reply.GetStatusCode();
    Check(code == PrinterLib::STATUS_CODE_Offline || (code >= 0 && code <= 255));
    reply.GetErrorCode();
    std::string text;
    reply.GetSerialNumber(text);
    reply.GetJobName(text);
    reply.HasJobName();
    reply.JobNameEquals("job");
    reply.GetStatusText();
    reply.IsOfflineBusy();
    std::vector<PrinterLib::InkInfo> inks;
    const PrinterLib::StatusRules& rules = reply.Rules();
    if (reply.GetInkInfo(inks) == PIOErr::OK) Check(HasCount(rules.inks.counts, inks.size()));
    std::vector<PrinterLib::LevelInfo> levels;
    if (reply.GetTankInfo(levels) == PIOErr::OK) {
        Check(rules.tanks.count == PrinterLib::StatusRules::kAnyCount ||
              static_cast<int>(levels.size()) == rules.tanks.count);
    }
    // The vector may still hold the tanks; left in, they could upset the size of 1 checked next.
    levels.clear();
    if (reply.GetReplacements(levels) == PIOErr::OK) Check(levels.size() == 1);
    int a = 0, b = 0;
    reply.GetPaperRemain(a, b);
    reply.GetEventMark(a, b);
    std::vector<PrinterLib::HeaterInfo> heaters;
    reply.GetHeaterInfo(a, heaters);
    short cart = 0;
    reply.GetReplaceCartInfo(cart);
    reply.GetCancelCode();
    reply.GetCleaningTime();
    PrinterLib::CleaningState cleaning;
    reply.GetCleaningState(cleaning);
    PrinterLib::MediaRecord media;
    reply.GetMediaRecord(media);
    reply.GetWarningCodes();
    reply.IsErrorCode(7);
    reply.IsPWEnabled();
    // -1 lies below the first position, and 256 is one past what a byte can hold.
    for (int position : {-1, 0, 1, 2, 3, 4, 255, 256}) {
        for (int bit = 0; bit < 8; ++bit) reply.GetPrinterUnitInfo(position, bit);
    }
    picojson::object out;
    PrinterLib::VerrinSequence sequence(K47Family());
    Check(sequence.MakeStatusJson(reply, out) == PIOErr::OK);
    picojson::value(out).serialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The steering bytes must all be there; an input of exactly 3 bytes goes on with an empty
    // block.
    if (size < 3) return 0;
    // Three leading bytes steer: read result, error codes and slot states.
    const uint8_t control = data[0];
    // The number of codes is 0, 1 or 2, and they start at data[1] itself: a data[1] of 5 gives two
    // codes, 5 and data[2]. So nothing beyond the three steering bytes is read.
    const std::vector<int> errorCodes(data + 1, data + 1 + (data[1] % 3));
    const std::vector<int> slots(6, data[2] & 1);
    const uint8_t* block = data + 3;
    const int n = static_cast<int>(size - 3);
    // A copy, so that reading past the block is caught.
    const std::vector<uint8_t> bytes(block, block + n);

    PrinterLib::StatusReplyLight light;
    if (light.SetReply(bytes.data(), n, 0)) {
        std::string serial;
        light.GetSerialNumber(serial);
        light.GetStatusCode();
        light.GetErrorCode();
    }

    const PrinterLib::StatusRules& rules =
        (control & 0x80) ? PermutedRules() : K47Family().GetStatusRules();
    StatusReply reply(rules);
    const int readResult = (control & 1) ? PIOErr::PrinterOffline : PIOErr::OK;
    if (!reply.SetReply(bytes.data(), n, readResult)) return 0;
    reply.ParseMediaRecord();
    reply.SetErrorCodes(errorCodes);
    reply.SetInkSlotStates(slots);
    reply.SetCleaningElapsed(control);
    ReadEverything(reply);

    StatusReply copy(rules);
    Check(copy.Assign(reply, 0));
    Check(!copy.Differs(copy));
    StatusReply offline(rules);
    // The shift drops the read-result bit and leaves 0 to 127: a control of 0x85 gives 66.
    offline.SetAsCopy(reply, control >> 1);
    ReadEverything(offline);
    StatusReply moved(rules);
    moved.Assign(std::move(copy), 0);
    ReadEverything(moved);
    ReadEverything(copy);  // emptied by the move
    return 0;
}

// fuzz-links: PrinterLib families_k58
// Arbitrary status blocks through the K58 status reply, its own records
// (printer unit bits, 49h, 52h) and the K58 status object. Nothing may read
// outside the block or throw; the ink list is eight entries when usable.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "families/k58/FamilyK58.h"
#include "families/k58/StatusReplyK58.h"
#include "families/k58/VerrinSequenceK58.h"

namespace {

const PrinterLib::Family& K58Family() {
    static const PrinterLib::FamilyK58 family;
    return family;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void ReadEverything(const PrinterLib::StatusReplyK58& reply) {
    std::vector<PrinterLib::InkInfo> inks;
    if (reply.GetInkInfo(inks) == PIOErr::OK) Check(inks.size() == 8);
    const int count = reply.GetInkSlotCount();
    Check(count >= -1 && count <= 255);
    std::vector<PrinterLib::LevelInfo> tanks;
    reply.GetTankInfo(tanks);
    int unit = 0, remain = 0;
    if (reply.GetSecondPaperRemain(unit, remain) == PIOErr::OK) Check(unit >= 0 && unit <= 255);
    std::vector<PrinterLib::HeaterInfo> heaters;
    if (reply.GetHeaterInfo(unit, heaters) == PIOErr::OK) {
        Check(heaters.size() == 1 && heaters[0].state >= 0 && heaters[0].state <= 4);
    }
    const int mode = reply.GetHeadMode();
    Check(mode == 1 || mode == 2);
    reply.IsReelEnabled();
    reply.IsRollEnabled();
    reply.GetBlower();
    PrinterLib::ExtraValues extra;
    reply.GetExtraValues(extra);
    picojson::object out;
    PrinterLib::VerrinSequenceK58 sequence(K58Family());
    Check(sequence.MakeStatusJson(reply, out) == PIOErr::OK);
    picojson::value(out).serialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // Three leading bytes steer: the error codes and the ink slot states
    // (fewer than eight among them).
    const std::vector<int> errorCodes(data + 1, data + 1 + (data[1] % 3));
    const std::vector<int> slots(data[0] % 10, data[2] & 1);
    // A copy, so that reading past the block is caught.
    const std::vector<uint8_t> bytes(data + 3, data + size);

    PrinterLib::StatusReplyK58 reply(K58Family().GetStatusRules());
    if (!reply.SetReply(bytes.data(), static_cast<int>(bytes.size()), 0)) return 0;
    reply.ParseMediaRecord();
    reply.ParseExtraRecord();
    reply.SetErrorCodes(errorCodes);
    reply.SetInkSlotStates(slots);
    ReadEverything(reply);

    PrinterLib::StatusReplyK58 offline(K58Family().GetStatusRules());
    offline.SetAsCopy(reply, data[0]);
    ReadEverything(offline);
    return 0;
}

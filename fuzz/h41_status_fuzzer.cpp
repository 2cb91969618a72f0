// fuzz-links: families_h41
// An H41 status as the printer gives it: a status block, the warning
// information and the ink-cartridge information, each of any bytes, through
// the status decoders, the replies' copies and the status object. Nothing
// may read outside the bytes, and a cartridge list read without error has
// exactly six entries.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "families/h41/FamilyH41.h"
#include "families/h41/StatusReplyH41.h"
#include "families/h41/VerrinSequenceH41.h"

namespace {

const PrinterLib::Family& H41Family() {
    static const PrinterLib::FamilyH41 family;
    return family;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void ReadEverything(const PrinterLib::StatusReplyH41& reply) {
    std::vector<PrinterLib::InkInfo> inks;
    if (reply.GetInkCartridges(inks) == PIOErr::OK) Check(inks.size() == 6);
    reply.GetInkCartridgeCount();
    std::vector<PrinterLib::LevelInfo> tanks;
    if (reply.GetTankInfo(tanks) == PIOErr::OK) Check(tanks.size() == 1);
    int unit = 0;
    std::vector<PrinterLib::HeaterInfo> heaters;
    reply.GetHeaterInfo(unit, heaters);
    picojson::object out;
    PrinterLib::VerrinSequenceH41 sequence(H41Family());
    Check(sequence.MakeStatusJson(reply, out) == PIOErr::OK);
    picojson::value(out).serialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // Leading bytes: status and error code 32 or not, then the lengths of
    // the warning and cartridge parts (the block is the rest).
    const bool error32 = data[0] & 1;
    const size_t warningSize = std::min<size_t>(data[1] % 16, size - 3);
    const size_t cartridgeSize = std::min<size_t>(data[2] % 64, size - 3 - warningSize);
    const uint8_t* at = data + 3;
    // Copies of exactly their sizes, so reading past one is caught.
    const std::vector<uint8_t> warnings(at, at + warningSize);
    at += warningSize;
    const std::vector<uint8_t> cartridges(at, at + cartridgeSize);
    at += cartridgeSize;
    const std::vector<uint8_t> block(at, data + size);

    PrinterLib::StatusReplyH41 reply(H41Family().GetStatusRules());
    reply.SetReply(block.data(), static_cast<int>(block.size()), 0);
    reply.ParseMediaRecord();
    if (error32) reply.SetErrorCodes({32});
    reply.SetWarningInformation(warnings.data(), warnings.size());
    reply.SetInkCartridgeInfo(cartridges.data(), cartridges.size());
    ReadEverything(reply);

    PrinterLib::StatusReplyH41 copy(H41Family().GetStatusRules());
    Check(copy.Assign(reply, 0));
    // The media record's values are a reply's own: decoded again, the copy
    // is the same status, family bytes included.
    copy.ParseMediaRecord();
    Check(!copy.Differs(reply));
    PrinterLib::StatusReplyH41 offline(H41Family().GetStatusRules());
    offline.SetAsCopy(reply, data[0] >> 1);
    Check(offline.GetInkCartridgeInfo() == reply.GetInkCartridgeInfo());
    ReadEverything(offline);
    return 0;
}

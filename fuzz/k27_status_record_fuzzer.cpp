// fuzz-links: PrinterLib families_k27
// Arbitrary status blocks through the K27 status record and the K27 status
// object: nothing may read outside the block, an accepted ink list has 4
// or 6 entries and a tank list exactly one, and no heater is reported.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"
#include "PrinterLib/VerrinSequence.h"
#include "families/k27/FamilyK27.h"

namespace {

const PrinterLib::Family& K27Family() {
    static const PrinterLib::FamilyK27 family;
    return family;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void ReadEverything(const PrinterLib::StatusReply& reply) {
    std::vector<PrinterLib::InkInfo> inks;
    if (reply.GetInkInfo(inks) == PIOErr::OK) Check(inks.size() == 4 || inks.size() == 6);
    std::vector<PrinterLib::LevelInfo> tanks;
    if (reply.GetTankInfo(tanks) == PIOErr::OK) Check(tanks.size() == 1);
    PrinterLib::MediaRecord media;
    reply.GetMediaRecord(media);
    picojson::object out;
    static const std::unique_ptr<PrinterLib::VerrinSequence> sequence = K27Family().NewSequence();
    Check(sequence->MakeStatusJson(reply, out) == PIOErr::OK);
    Check(out.count("heater") == 0);
    picojson::value(out).serialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // Two leading bytes steer: the read result and the error codes.
    const uint8_t control = data[0];
    const std::vector<int> errorCodes(1, data[1]);
    // A copy, so that reading past the block is caught.
    const std::vector<uint8_t> bytes(data + 2, data + size);
    const int n = static_cast<int>(bytes.size());

    const boost::shared_ptr<PrinterLib::StatusReply> reply = K27Family().NewStatusReply();
    const int readResult = (control & 1) ? PIOErr::PrinterOffline : PIOErr::OK;
    if (!reply->SetReply(bytes.data(), n, readResult)) return 0;
    reply->ParseMediaRecord();
    reply->SetErrorCodes(errorCodes);
    ReadEverything(*reply);

    const boost::shared_ptr<PrinterLib::StatusReply> copy = K27Family().NewStatusReply();
    Check(copy->Assign(*reply, reply->GetReadResult()));
    // The media record is not copied; decoded again it is the same.
    copy->ParseMediaRecord();
    Check(!copy->Differs(*reply));
    const boost::shared_ptr<PrinterLib::StatusReply> offline = K27Family().NewStatusReply();
    offline->SetAsCopy(*reply, control >> 1);
    ReadEverything(*offline);
    return 0;
}

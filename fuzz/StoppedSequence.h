#pragma once

#include <picojson.h>

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PrinterLib/PrinterInfo.h"
#include "PrinterLib/SequenceExchange.h"
#include "PrinterLib/SequenceStop.h"
#include "PrinterLib/StatusReply.h"
#include "PrinterLib/VerrinSequence.h"
#include "escp/EscpCommandSpec.h"
#include "families/k47/FamilyK47.h"
#include "families/k47/ModelNames.h"
#include "printerio/PrinterIOFacade.h"

namespace fuzzing {

// A K47 sequence whose exchanges are all refused (sequences stopped): an
// operation decodes its request arguments and then ends at its first
// exchange with Shutdown, so a target reaches the decoders without a
// printer. The printer data holds an idle status, so the operations that
// need one look at their arguments.
struct StoppedSequence {
    StoppedSequence()
        : spec(ESCP::EscpCommandSpec::Create(family, ModelNameK47)),
          sequence(PrinterLib::VerrinSequence::Create(family, ModelNameK47)),
          info("FUZZ000001"),
          io(zelko::String("Fuzzed")) {
        if (!spec || !sequence) __builtin_trap();
        PrinterLib::StopSequences();
        // One status record (01h) with the idle code.
        const std::vector<std::uint8_t> idle = {'@',  'B',  'D',  'C',  ' ',  'S',  'T', '2',
                                                '\r', '\n', 0x03, 0x00, 0x01, 0x01, 0x04};
        auto reply = boost::make_shared<PrinterLib::StatusReply>();
        reply->SetReply(idle.data(), static_cast<int>(idle.size()), 0);
        info.SetModelName(zelko::String(ModelNameK47));
        info.SetStatusReply(reply);
        if (!PrinterLib::StoredStatusIsIdle(info)) __builtin_trap();
    }

    const PrinterLib::FamilyK47 family;
    std::unique_ptr<ESCP::EscpCommandSpec> spec;
    std::unique_ptr<PrinterLib::VerrinSequence> sequence;
    PrinterLib::PrinterInfo info;
    printerIO::PrinterIOFacade io;
};

// The input as a JSON object, as the request parser hands it on; false for
// anything else (the JSON library refuses a number beyond double's range by
// throwing).
inline bool ParseObject(const std::uint8_t* data, std::size_t size, picojson::object& out) {
    picojson::value value;
    try {
        const std::string text(reinterpret_cast<const char*>(data), size);
        if (!picojson::parse(value, text).empty() || !value.is<picojson::object>()) return false;
    } catch (const std::overflow_error&) {
        return false;
    }
    out = value.get<picojson::object>();
    return true;
}

}  // namespace fuzzing

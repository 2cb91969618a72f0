// The status sheet: the family's sheet of the printer's model gathers every
// category.
#include "PrinterLib/StatusSheet.h"
#include "PrinterLib/VerrinSequence.h"
#include "support/String.h"

namespace PrinterLib {

PIOErr VerrinSequence::GatherStatusSheet(Io& io, const PrinterInfo& info, Spec& spec, const Params&,
                                         picojson::object& out) {
    const std::unique_ptr<StatusSheet> sheet =
        StatusSheet::Create(GetFamily(), Narrow(info.GetModelName().Text(), "?"));
    if (!sheet) return PIOErr::PrinterNotSupported;
    return sheet->Gather(io, spec, out, StatusSheet::kEveryCategory);
}

}  // namespace PrinterLib

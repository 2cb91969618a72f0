#pragma once

#include <cstddef>
#include <vector>

#include "PrinterLib/VerrinSequence.h"

namespace PrinterLib {

// The K27 printers' sequence: the common operations, except that they
// have no heater to preheat and one printer-information section.
class SequenceK27 : public VerrinSequence {
public:
    explicit SequenceK27(const Family& family) : VerrinSequence(family) {}

    // PrinterNotSupported, with nothing sent.
    PIOErr PreheatHeater(Io&, const PrinterInfo&, Spec&, const Params&) override;

protected:
    std::vector<unsigned char> PrinterInfoSections() const override;
    // A media list holds one change byte per bank.
    std::size_t MediaListMinimum() const override;
};

}  // namespace PrinterLib

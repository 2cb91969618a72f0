/*
 * Answers PreheatHeater without using its arguments, names one information section and takes the
 * media list's minimum from the family.
 */
#include "families/k27/SequenceK27.h"

namespace PrinterLib {

namespace {

constexpr unsigned char kInformationSection = 0x10;

}  // namespace

PIOErr SequenceK27::PreheatHeater(Io&, const PrinterInfo&, Spec&, const Params&) {
    return PIOErr::PrinterNotSupported;
}

std::vector<unsigned char> SequenceK27::PrinterInfoSections() const {
    return {kInformationSection};
}

std::size_t SequenceK27::MediaListMinimum() const {
    // A family of 10 banks gives 10.
    return static_cast<std::size_t>(GetFamily().BankCount());
}

}  // namespace PrinterLib

/*
 * Assembles the H41 family from its parts. The constructor gives the base class the name, model
 * traits and bank count, then adds the status rules, preheat policy and information section. The
 * three factory methods make a catalogue, a sequence and a status reply that fit together: the
 * sequence's extra status step works only on the reply type made here.
 */
#include "families/h41/FamilyH41.h"

#include <boost/make_shared.hpp>

#include "escp/EscpWire.h"
#include "families/h41/EscpCommandSpecH41.h"
#include "families/h41/MediaTablesH41.h"
#include "families/h41/ModelNames.h"
#include "families/h41/StatusReplyH41.h"
#include "families/h41/StatusRulesH41.h"
#include "families/h41/StatusSheetH41.h"
#include "families/h41/VerrinSequenceH41.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 50;

ModelTraits H4100(const std::string& name, ModelTraits::StatusSheetMaker sheet) {
    ModelTraits traits = ModelTraits::Named(name);
    traits.statusSheet = sheet;
    // The address of a table that lives until the program ends, so copies of the traits can share
    // it.
    traits.media = &MediaTablesH41();
    return traits;
}

// Whatever the status, the answer matched as a write's.
PreheatPolicy Preheat() {
    PreheatPolicy policy;
    policy.writeResults = true;
    return policy;
}

}  // namespace

// The one sheet serves every name, the empty and unknown ones too.
FamilyH41::FamilyH41()
    : Family("H41", {H4100(ModelNameH41, ModelTraits::MakeSheet<StatusSheetH41>)},
             H4100("", ModelTraits::MakeSheet<StatusSheetH41>), kBankCount) {
    UseStatusRules(StatusRulesH41());
    UsePreheatPolicy(Preheat());
    UsePrinterInfoSections({ESCP::Wire::Extended::kInformationSection});
}

std::unique_ptr<ESCP::EscpCommandSpec> FamilyH41::NewCatalogue() const {
    return std::make_unique<ESCP::EscpCommandSpecH41>(BankCount());
}

std::unique_ptr<VerrinSequence> FamilyH41::NewSequence() const {
    return std::make_unique<VerrinSequenceH41>(*this);
}

boost::shared_ptr<StatusReply> FamilyH41::NewStatusReply() const {
    // The reply is tied to the family's rules, which must outlive it.
    return boost::make_shared<StatusReplyH41>(GetStatusRules());
}

}  // namespace PrinterLib

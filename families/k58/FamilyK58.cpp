#include "families/k58/FamilyK58.h"

#include <boost/make_shared.hpp>
#include <memory>

#include "escp/EscpWire.h"
#include "families/k58/EscpCommandSpecK58.h"
#include "families/k58/MediaTablesK58.h"
#include "families/k58/ModelNames.h"
#include "families/k58/StatusReplyK58.h"
#include "families/k58/StatusRulesK58.h"
#include "families/k58/StatusSheetK58.h"
#include "families/k58/VerrinSequenceK58.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 50;

// The VT-K58000, and with the nine-value tables what the family assumes of
// a model it does not know.
ModelTraits K58000(const std::string& name, ModelTraits::StatusSheetMaker sheet,
                   const MediaTables& media) {
    ModelTraits traits = ModelTraits::Named(name);
    traits.hasInkSlots = true;
    traits.statusSheet = sheet;
    traits.media = &media;
    return traits;
}

// The VT-K63000: nine values in a numbered item, and the cleaning of the
// extended command.
ModelTraits K63000(const std::string& name, ModelTraits::StatusSheetMaker sheet) {
    ModelTraits traits = K58000(name, sheet, MediaTablesK63());
    traits.cleaning = &ESCP::EscpCommandSpec::CleanHeadExtended;
    return traits;
}

StatusUpdateRules UpdateRules() {
    StatusUpdateRules rules;
    rules.inkSlotQuery = InkSlotQuery::AfterErrorDetails;
    rules.parseFailureLog = ParseFailureLog::ResultOnly;
    rules.inkSlotLogsAsUpdate = true;
    return rules;
}

MediaReadRules MediaRules() {
    MediaReadRules rules;
    rules.mediaList = ParseFailureLog::ResultWithUnknownReply;
    rules.bankParameters = ParseFailureLog::ResultWithUnknownReply;
    rules.bankBackup = ParseFailureLog::ErrorAndResult;
    rules.defaults = ParseFailureLog::ResultOnly;
    // The printer announces every bank; the numbered values of a bank
    // follow the model its device ID names.
    rules.listHoldsEveryBank = true;
    rules.bankTablesByDeviceId = true;
    return rules;
}

// Only an idle printer is asked, and its answer is matched as a write's.
PreheatPolicy Preheat() {
    PreheatPolicy policy;
    policy.needsIdle = true;
    policy.writeResults = true;
    return policy;
}

}  // namespace

FamilyK58::FamilyK58()
    : Family("K58",
             {
                 K58000(ModelNameK58, ModelTraits::MakeSheet<StatusSheetK58>, MediaTablesK58()),
                 K63000(ModelNameK63, ModelTraits::MakeSheet<StatusSheetK58>),
             },
             K58000("", nullptr, MediaTablesK58Unknown()), kBankCount) {
    UseStatusRules(StatusRulesK58());
    UseStatusUpdateRules(UpdateRules());
    UseMediaReadRules(MediaRules());
    UsePreheatPolicy(Preheat());
    UsePrinterInfoSections({ESCP::Wire::Extended::kInformationSection});
}

std::unique_ptr<ESCP::EscpCommandSpec> FamilyK58::NewCatalogue() const {
    return std::make_unique<ESCP::EscpCommandSpecK58>(BankCount());
}

std::unique_ptr<VerrinSequence> FamilyK58::NewSequence() const {
    return std::make_unique<VerrinSequenceK58>(*this);
}

boost::shared_ptr<StatusReply> FamilyK58::NewStatusReply() const {
    return boost::make_shared<StatusReplyK58>(GetStatusRules());
}

}  // namespace PrinterLib

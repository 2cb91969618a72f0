#include "families/k58/FamilyK58.h"

#include <boost/make_shared.hpp>
#include <memory>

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

ModelTraits Model(const std::string& name, const MediaTables& media) {
    ModelTraits traits = ModelTraits::Named(name);
    traits.hasInkSlots = true;
    traits.media = &media;
    traits.statusSheet = name.empty() ? nullptr : ModelTraits::MakeSheet<StatusSheetK58>;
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
    return rules;
}

// The K63 cleans with the extended command; the K58 and unknown models
// with the common one.
ModelTraits K63(const std::string& name) {
    ModelTraits traits = Model(name, MediaTablesK63());
    traits.cleaning = &ESCP::EscpCommandSpec::CleanHeadExtended;
    return traits;
}

}  // namespace

FamilyK58::FamilyK58()
    : Family("K58", {Model(ModelNameK58, MediaTablesK58()), K63(ModelNameK63)},
             Model("", MediaTablesK58Unknown()), kBankCount) {
    UseStatusRules(StatusRulesK58());
    UseStatusUpdateRules(UpdateRules());
    UseMediaReadRules(MediaRules());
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

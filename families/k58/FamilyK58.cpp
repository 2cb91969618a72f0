#include "families/k58/FamilyK58.h"

#include <boost/make_shared.hpp>
#include <memory>

#include "families/k58/EscpCommandSpecK58.h"
#include "families/k58/ModelNames.h"
#include "families/k58/StatusReplyK58.h"
#include "families/k58/StatusRulesK58.h"

namespace PrinterLib {

namespace {

constexpr int kBankCount = 50;

}  // namespace

FamilyK58::FamilyK58()
    : Family("K58", {ModelTraits::Named(ModelNameK58), ModelTraits::Named(ModelNameK63)},
             ModelTraits::Named(""), kBankCount) {
    UseStatusRules(StatusRulesK58());
}

std::unique_ptr<ESCP::EscpCommandSpec> FamilyK58::NewCatalogue() const {
    return std::make_unique<ESCP::EscpCommandSpecK58>();
}

boost::shared_ptr<StatusReply> FamilyK58::NewStatusReply() const {
    return boost::make_shared<StatusReplyK58>();
}

}  // namespace PrinterLib

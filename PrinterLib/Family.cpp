/*
 * Answers which traits, media tables and factories apply within one printer family. Model names
 * are compared exactly, and a name not in the list gets the family's other traits instead of an
 * error. The factories here build the common objects, and a derived family can override them.
 */
#include "PrinterLib/Family.h"

#include <boost/make_shared.hpp>
#include <utility>

#include "PrinterLib/MediaTables.h"
#include "PrinterLib/StatusReply.h"
#include "PrinterLib/VerrinSequence.h"
#include "escp/EscpWire.h"

namespace PrinterLib {

namespace {

// The common catalogue, for a family that changes none of its forms.
class CommonCatalogue : public ESCP::EscpCommandSpec {};

}  // namespace

Family::Family(std::string code, std::vector<ModelTraits> models, ModelTraits other, int bankCount)
    : code_(std::move(code)),
      models_(std::move(models)),
      other_(std::move(other)),
      bankCount_(bankCount) {
    // A derived family's constructor runs after this one and can replace these defaults through
    // UsePrinterInfoSections.
    printerInfoSections_ = {ESCP::Wire::Extended::kInformationSection,
                            ESCP::Wire::Extended::kSecondInformationSection};
}

const ModelTraits& Family::Traits(const std::string& model) const {
    for (const ModelTraits& traits : models_) {
        if (traits.name == model) return traits;
    }
    return other_;
}

bool Family::IsModel(const std::string& model) const {
    for (const ModelTraits& traits : models_) {
        if (traits.name == model) return true;
    }
    return false;
}

const MediaTables& Family::Media(const std::string& model) const {
    // Static, so that the returned reference stays valid after the call.
    static const MediaTables none;
    const MediaTables* media = Traits(model).media;
    return media ? *media : none;
}

// The empty name is accepted although IsModel refuses it; Traits then gives it other_.
bool Family::AcceptsModel(const std::string& model) const {
    return model.empty() || IsModel(model);
}

std::unique_ptr<ESCP::EscpCommandSpec> Family::NewCatalogue() const {
    return std::make_unique<CommonCatalogue>();
}

std::unique_ptr<VerrinSequence> Family::NewSequence() const {
    return std::make_unique<VerrinSequence>(*this);
}

boost::shared_ptr<StatusReply> Family::NewStatusReply() const {
    return boost::make_shared<StatusReply>(GetStatusRules());
}

}  // namespace PrinterLib

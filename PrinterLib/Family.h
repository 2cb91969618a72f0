#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "escp/CatalogueMaker.h"
#include "escp/EscpCommandSpec.h"

namespace PrinterLib {

struct MediaTables;
class StatusReply;
class StatusSheet;
class VerrinSequence;

// What sets one model of a family apart from the family's other models.
// The common code asks these, never the model's name.
struct ModelTraits {
    using StatusSheetMaker = std::unique_ptr<StatusSheet> (*)();

    std::string name;                        // the whole model name, compared exactly
    bool hasInkSlots = false;                // reports its ink slot states
    StatusSheetMaker statusSheet = nullptr;  // null: the model has no sheet

    // -- Media.
    const MediaTables* media = nullptr;  // null: the model has no media items
};

// One printer family: its models and their traits, its tables and the
// factories of its catalogue, sequence and status reply. A program defines
// exactly one, hands it to the agent's start-up and keeps it alive until
// the process ends; it is only read after construction, from any thread.
class Family : public ESCP::CatalogueMaker {
public:
    // code: the family's short name ("K47"); models: its model names with
    // their traits; other: the traits of the empty or any unknown name.
    Family(std::string code, std::vector<ModelTraits> models, ModelTraits other, int bankCount);
    ~Family() override = default;

    const std::string& Code() const { return code_; }
    const std::vector<ModelTraits>& Models() const { return models_; }
    // The traits of model, or the family's traits for other names.
    const ModelTraits& Traits(const std::string& model) const;
    // The model is one of the family's (exact comparison).
    bool IsModel(const std::string& model) const;
    // Media banks are numbered 1 to BankCount().
    int BankCount() const { return bankCount_; }

    bool AcceptsModel(const std::string& model) const override;
    std::unique_ptr<ESCP::EscpCommandSpec> NewCatalogue() const override;
    // A new sequence object of the family. May throw.
    virtual std::unique_ptr<VerrinSequence> NewSequence() const;
    // A new, empty status reply of the family's record rules.
    virtual boost::shared_ptr<StatusReply> NewStatusReply() const;

    // -- Media.
    // The media tables of model's traits, or tables without any item or
    // step when the traits have none.
    const MediaTables& Media(const std::string& model) const;

private:
    std::string code_;
    std::vector<ModelTraits> models_;
    ModelTraits other_;
    int bankCount_;
};

}  // namespace PrinterLib

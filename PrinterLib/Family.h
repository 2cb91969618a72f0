#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PrinterLib/StatusRules.h"
#include "escp/CatalogueMaker.h"
#include "escp/EscpCommandSpec.h"

namespace PrinterLib {

struct MediaTables;
class StatusReply;
class StatusSheet;
class VerrinSequence;

// -- Status update of a family.
// Where the status update queries the ink slot states of a model whose
// traits say hasInkSlots: right after the status read, before the media
// step, or after the error details. Either runs after a failed read too.
enum class InkSlotQuery { BeforeMediaStep, AfterErrorDetails };
// How a query logs a reply that fits no form, a refusal included.
enum class ParseFailureLog {
    // "Parse error " and the result, then ". Request: " and " Reply: " with
    // both sides in Base64.
    WithBytes,
    // "Parse error " and the result.
    ResultOnly,
    // As ResultOnly; a reply of no known form adds ". Reply: " and its
    // bytes in Base64.
    ResultWithUnknownReply,
    // "error " and the result.
    ErrorAndResult,
};
struct StatusUpdateRules {
    InkSlotQuery inkSlotQuery = InkSlotQuery::BeforeMediaStep;
    ParseFailureLog parseFailureLog = ParseFailureLog::WithBytes;
    // The ink slot query logs under the status update's function name
    // rather than its own.
    bool inkSlotLogsAsUpdate = false;
};

// -- Media reads of a family: how each query logs a reply that fits no form,
// and what the family's printers announce and read.
struct MediaReadRules {
    ParseFailureLog mediaList = ParseFailureLog::WithBytes;
    ParseFailureLog bankParameters = ParseFailureLog::WithBytes;
    ParseFailureLog bankBackup = ParseFailureLog::WithBytes;
    ParseFailureLog defaults = ParseFailureLog::WithBytes;
    // The media list holds one change byte per bank, so a shorter one is no
    // usable list; otherwise one byte is enough.
    bool listHoldsEveryBank = false;
    // The bank items differ by model, and a bank is decoded by the media
    // tables of the model the printer's device ID describes; otherwise by
    // those of the empty name, as the bank items are the same for all the
    // family's models.
    bool bankTablesByDeviceId = false;
};

// -- Maintenance of a family: how the heater preheat treats the printer.
struct PreheatPolicy {
    // False: the family's printers have no heater to preheat; the preheat
    // is PrinterNotSupported, nothing sent or read.
    bool present = true;
    bool needsIdle = false;     // PrinterBusy, nothing sent, unless the stored status is idle
    bool matchesAnswer = true;  // the answer must be acceptance
    // With matchesAnswer: the results of a write (ExchangeWrite): the send
    // result, PrinterReply for a refusal or an answer of no form,
    // PrinterBusy for "BUSY".
    bool writeResults = false;
};

// What sets one model of a family apart from the family's other models.
// The common code asks these, never the model's name.
struct ModelTraits {
    using StatusSheetMaker = std::unique_ptr<StatusSheet> (*)();

    std::string name;                        // the whole model name, compared exactly
    bool hasInkSlots = false;                // reports its ink slot states
    StatusSheetMaker statusSheet = nullptr;  // null: the model has no sheet

    // -- Media.
    const MediaTables* media = nullptr;  // null: the model has no media items

    // -- Maintenance.
    // The catalogue entry of the model's head cleaning.
    using CleaningCommand = ESCP::EscpPack<ESCP::RemoteDefine> (ESCP::EscpCommandSpec::*)() const;
    CleaningCommand cleaning = &ESCP::EscpCommandSpec::Cleaning;

    // The statusSheet of a model whose sheet is a Sheet.
    template <typename Sheet>
    static std::unique_ptr<StatusSheet> MakeSheet() {
        return std::make_unique<Sheet>();
    }

    // A model of that name with no trait set.
    static ModelTraits Named(std::string modelName) {
        ModelTraits traits;
        traits.name = std::move(modelName);
        return traits;
    }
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

    // -- Status record and status update.
    // The rules the family's status replies decode by; neutral unless the
    // family's constructor gives its own.
    const StatusRules& GetStatusRules() const { return *statusRules_; }
    const StatusUpdateRules& GetStatusUpdateRules() const { return statusUpdateRules_; }
    // The common texts and reads unless the family's constructor gives its
    // own.
    const MediaReadRules& GetMediaReadRules() const { return mediaReadRules_; }

    // -- Maintenance and printer information.
    // Any status, the answer matched, unless the family's constructor
    // gives its own.
    const PreheatPolicy& GetPreheatPolicy() const { return preheatPolicy_; }
    // The information sections a printer-information file copies, in file
    // order: the main and the second one unless the family's constructor
    // gives its own.
    const std::vector<unsigned char>& PrinterInfoSections() const { return printerInfoSections_; }

protected:
    // For the family's constructor. rules must outlive the family.
    void UseStatusRules(const StatusRules& rules) { statusRules_ = &rules; }
    void UseStatusUpdateRules(const StatusUpdateRules& rules) { statusUpdateRules_ = rules; }
    void UseMediaReadRules(const MediaReadRules& rules) { mediaReadRules_ = rules; }
    void UsePreheatPolicy(const PreheatPolicy& policy) { preheatPolicy_ = policy; }
    void UsePrinterInfoSections(std::vector<unsigned char> sections) {
        printerInfoSections_ = std::move(sections);
    }

private:
    const StatusRules* statusRules_ = &StatusRules::Neutral();
    StatusUpdateRules statusUpdateRules_;
    MediaReadRules mediaReadRules_;
    PreheatPolicy preheatPolicy_;
    std::vector<unsigned char> printerInfoSections_;

private:
    std::string code_;
    std::vector<ModelTraits> models_;
    ModelTraits other_;
    int bankCount_;
};

}  // namespace PrinterLib

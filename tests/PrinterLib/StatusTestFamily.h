#pragma once

#include <boost/make_shared.hpp>
#include <memory>
#include <string>
#include <vector>

#include "PrinterLib/Family.h"
#include "PrinterLib/HeaterInfo.h"
#include "PrinterLib/StatusReply.h"
#include "PrinterLib/StatusRules.h"
#include "PrinterLib/VerrinSequence.h"
#include "tests/PrinterLib/TestFamily.h"

namespace statustest {

// A reply with a value of its own, to show the family hooks of Equals and
// Assign.
class ExtraValueReply : public PrinterLib::StatusReply {
public:
    using StatusReply::StatusReply;
    int extra = 0;

protected:
    bool FamilyValuesEqual(const StatusReply& other) const override {
        const auto* mine = dynamic_cast<const ExtraValueReply*>(&other);
        return mine && mine->extra == extra;
    }
    void AssignFamilyValues(const StatusReply& other) override {
        if (const auto* mine = dynamic_cast<const ExtraValueReply*>(&other)) extra = mine->extra;
    }
};

// A sequence whose hooks leave their marks: the extra status query reads
// the long-term counters (so it shows among the exchanges), and the
// printer information gets one member.
class HookSequence : public PrinterLib::VerrinSequence {
public:
    using VerrinSequence::VerrinSequence;

protected:
    void ReadExtraStatus(Io& io, const PrinterLib::PrinterInfo&, Spec& spec,
                         const PrinterLib::StatusReply&, PrinterLib::StatusReply&) override {
        PrinterLib::NoticeCleaningInfo counters;
        GetLongTermInfo(io, spec, counters);
    }
    void AddPrinterInfoMembers(const PrinterLib::StatusReply& reply,
                               picojson::object& printerInfo) override {
        printerInfo["extraBank"] = picojson::value(static_cast<double>(reply.GetCurrentBank()));
    }
};

// The test family with the ink slot query after the error details, parse
// failures logged by their result and a sequence of hooks.
class TestStatusFamily : public testutil::TestFamily {
public:
    TestStatusFamily() {
        PrinterLib::StatusUpdateRules update;
        update.inkSlotQuery = PrinterLib::InkSlotQuery::AfterErrorDetails;
        update.parseFailureLog = PrinterLib::ParseFailureLog::ResultOnly;
        UseStatusUpdateRules(update);
    }

    std::unique_ptr<PrinterLib::VerrinSequence> NewSequence() const override {
        return std::make_unique<HookSequence>(*this);
    }
};

inline const TestStatusFamily& StatusFamily() {
    static const TestStatusFamily family;
    return family;
}

}  // namespace statustest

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

namespace statustest {

// Status rules unlike any family's: four inks whose record entries stand
// in the list as 3, 1, 0, 2, low-ink warnings 40 to 43, unlocked inks in
// error 32, no "initializer" ink, "standby" inks, colour name 2 cleaning,
// four initial slot states; any number of tanks with warning 30, errors 31
// and 32 and the letter values; a heater with two fixed settings and an
// unknown state at 0 degrees; a media record of 15 bytes.
inline const PrinterLib::StatusRules& TestStatusRules() {
    static const PrinterLib::StatusRules rules = [] {
        using PrinterLib::HeaterInfo;
        PrinterLib::StatusRules r;
        r.inks.counts = {4};
        r.inks.order = {3, 1, 0, 2};
        r.inks.lowWarningFirst = 40;
        r.inks.lowWarningLast = 43;
        r.inks.unlockErrorCode = 32;
        r.inks.standby = true;
        r.inks.cleaningColorName = 2;
        r.inks.initialSlotStates = 4;
        r.tanks.count = PrinterLib::StatusRules::kAnyCount;
        r.tanks.lowWarning = 30;
        r.tanks.endError = 31;
        r.tanks.unknownError = 32;
        r.tanks.valueCodes = true;
        r.heater.present = true;
        r.heater.settingStates = {{0, HeaterInfo::SettingDisable}, {1, HeaterInfo::Off}};
        r.heater.zeroCurrentUnknown = true;
        r.heater.stateNames = {{HeaterInfo::Ok, "fine"}, {HeaterInfo::SettingDisable, "fixed"}};
        r.mediaRecordMin = 15;
        return r;
    }();
    return rules;
}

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

// A family of the simulated model with the test rules, the ink slot query
// after the error details and parse failures logged by their result.
class TestStatusFamily : public PrinterLib::Family {
public:
    static constexpr const char* kModel = "ZELKO VT-K4700 Series";

    TestStatusFamily() : Family("TST", {Model()}, PrinterLib::ModelTraits{}, 10) {
        UseStatusRules(TestStatusRules());
        PrinterLib::StatusUpdateRules update;
        update.inkSlotQuery = PrinterLib::InkSlotQuery::AfterErrorDetails;
        update.parseFailureLog = PrinterLib::ParseFailureLog::ResultOnly;
        UseStatusUpdateRules(update);
    }

    std::unique_ptr<PrinterLib::VerrinSequence> NewSequence() const override {
        return std::make_unique<HookSequence>(*this);
    }

private:
    static PrinterLib::ModelTraits Model() {
        PrinterLib::ModelTraits traits;
        traits.name = kModel;
        traits.hasInkSlots = true;
        return traits;
    }
};

inline const TestStatusFamily& StatusFamily() {
    static const TestStatusFamily family;
    return family;
}

}  // namespace statustest

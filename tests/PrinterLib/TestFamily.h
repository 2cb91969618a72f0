#pragma once

#include <string>

#include "PrinterLib/Family.h"
#include "PrinterLib/HeaterInfo.h"
#include "PrinterLib/MediaTables.h"
#include "PrinterLib/StatusRules.h"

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

}  // namespace statustest

namespace testutil {

// A made-up family the printer-library tests run the common mechanics
// with, so that no test of the mechanics leans on a real family's data:
// two models (one reports its ink slots and has a few media items, the
// other has neither), four media banks, and the status rules of
// statustest::TestStatusRules. Its catalogue and sequence are the common
// forms.
class TestFamily : public PrinterLib::Family {
public:
    static constexpr const char* kModel = "ZELKO TT-100 Series";
    static constexpr const char* kPlainModel = "ZELKO TT-50 Series";
    static constexpr int kBankCount = 4;

    TestFamily() : Family("TST", {Model(), Plain(kPlainModel)}, Plain(""), kBankCount) {
        UseStatusRules(statustest::TestStatusRules());
    }

private:
    static const PrinterLib::MediaTables& Media() {
        using PrinterLib::MediaItem;
        using V = PrinterLib::MediaValue;
        static const MediaItem kKind{0x01, "Kind", V::Byte, "Not found Kind"};
        static const MediaItem kSpeed{0x05, "Speed", V::Word, nullptr, false};
        static const MediaItem kLabel{0x23, "Label", V::Text, "Not found Label"};
        static const PrinterLib::MediaTables tables = [] {
            PrinterLib::MediaTables t;
            t.bank = {kKind, kSpeed, kLabel};
            t.defaults = {kKind, kSpeed};
            t.write = {kKind, kSpeed};
            t.steps = {PrinterLib::SetMediaStep::Parameters};
            t.baseMedia = {1, 2};
            return t;
        }();
        return tables;
    }

    static PrinterLib::ModelTraits Model() {
        PrinterLib::ModelTraits traits;
        traits.name = kModel;
        traits.hasInkSlots = true;
        traits.media = &Media();
        return traits;
    }

    static PrinterLib::ModelTraits Plain(const std::string& name) {
        PrinterLib::ModelTraits traits;
        traits.name = name;
        return traits;
    }
};

// The one test family of a test program, made on first use.
inline const TestFamily& TheTestFamily() {
    static const TestFamily family;
    return family;
}

}  // namespace testutil

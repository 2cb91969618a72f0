// The periodic update: the printer's state read through its facade, turned
// into events, UDP notices and a rewrite of the printer's row.
#include <exception>
#include <memory>
#include <new>

#include "PrinterLib/PrinterMonitoringChecker.h"
#include "PrinterLib/SequenceStop.h"
#include "agent/UDPNotice.h"
#include "agent/VerrinAgent.h"
#include "db/PrinterRecord.h"
#include "db/PrinterTable.h"
#include "db/VerrinDBAccessor.h"
#include "messaging/JsonKeyConstants.h"
#include "support/CaughtException.h"
#include "support/Logger.h"
#include "support/ScopedFinally.h"

namespace {

using Facade = PrinterLib::PrinterLibFacade;
using Values = PrinterLib::PrinterInfoValue;

// object[key] without inserting it; null when missing.
picojson::value Member(const picojson::object& object, const std::string& key) {
    const auto it = object.find(key);
    return it == object.end() ? picojson::value() : it->second;
}

}  // namespace

// A LAN sign wins over everything else: the flag or either of the two values being non-empty gives
// 0, even with FlagNoAutoMonitoring set. Without one, that flag alone decides between 2 and 1.
int VerrinAgent::InterfaceType(int flags, const Values& values) {
    if ((flags & Facade::FlagLan) || !values[Values::IPAddress].empty() || !values[3].empty()) {
        return 0;
    }
    return (flags & Facade::FlagNoAutoMonitoring) ? 2 : 1;
}

// Only changes a row that already exists; a printer without one is left out of the table. An empty
// serial or region means the printer gave none, so the stored one is kept and does not count as a
// difference.
void VerrinAgent::UpdateDatabase(const zelko::String& printerName, const Values& values,
                                 int interfaceType) {
    const std::string rowName = printerName.ToUtf8();
    VerrinDB::PrinterTable table;
    VerrinDB::PrinterRecord row;
    if (!table.Get(rowName, &row)) return;
    const std::string serial = values[Values::Key].ToUtf8();
    const std::string region = values[Values::RegionID].ToUtf8();
    // This check runs before BeginWrite, so the usual update, where nothing changed, takes no
    // write. For example, an empty serial, an empty region and an equal interface type return
    // here.
    const bool upToDate = (serial.empty() || serial == row.printer_id) &&
                          row.interface_type == interfaceType &&
                          (region.empty() || region == row.GetMediaIDText());
    if (upToDate) return;
    if (!table.BeginWrite()) {
        ZLOG("Error: Cannot write Database ", GetDBPath());
        return;
    }
    bool written = false;
    // Declared after table and written, so it runs while both still exist. Every way out that
    // leaves written false, the return below or an exception included, ends in Rollback.
    const zelko::scoped_finally end([&table, &written] {
        if (written) {
            table.Commit();
        } else {
            table.Rollback();
        }
    });
    // Read again after BeginWrite: the row may have changed or gone since the first read, and
    // Update writes back the whole record.
    if (!table.Get(rowName, &row)) return;
    if (!serial.empty()) row.printer_id = serial;
    row.interface_type = interfaceType;
    if (!region.empty()) row.SetMediaIDText(region);
    // Update, not Replace: a replaced row would lose the management
    // program's own columns.
    written = table.Update(row);
}

PIOErr VerrinAgent::Update(Verrin::PrinterID& printer, const picojson::object&, int& period,
                           bool forced) {
    zelko::String model;
    {
        VerrinDB::PrinterTable table;
        VerrinDB::PrinterRecord row;
        // Without a row the model stays empty and the serial stays as the caller passed it.
        if (table.Get(name.ToUtf8(), &row)) {
            printer.serial = zelko::String(row.printer_id);
            model = zelko::String(row.model);
        }
    }
    printer.name = name;
    // The facade is held until the function returns, so the events, the notices and the database
    // write below all happen under it.
    PrinterLib::LockedFacade facade =
        Facade::GetOrCreate(printer.name, &model, &printer.serial, flags);
    if (!facade) return PIOErr::PrinterNotExists;
    PrinterMonitoringChecker checker;
    const PIOErr checked = facade->GetMonitoringChecker(checker);
    if (checked != PIOErr::OK) return checked;
    // A forced update goes on without access, but a failed GetMonitoringChecker above ends it all
    // the same.
    if (!forced && !checker.HasAccess()) return PIOErr::PrinterBusy;

    const int flagsBefore = facade->GetFlags();
    std::unique_ptr<Facade::Io> io;
    picojson::object status;
    const bool opened = facade->PreUpdate(io, period, status);
    // No io ends the update with nothing published. An io with opened false goes on: it skips the
    // printer's update, yet can still publish status and attributes.
    if (!io) return PrinterLib::SequencesStopped() ? PIOErr::Shutdown : PIOErr::PrinterOffline;
    if (!status.empty()) {
        printer.serial = facade->GetPrinterInfoValue()[Values::Key];
        ZLOG(PublishStatus(printer, status));
    }

    PIOErr result = PIOErr::PrinterOffline;
    int flagsAfter = 0;
    if (!opened) {
        flagsAfter = facade->GetFlags();
    } else {
        picojson::object previousBank, mediaChanges, monitoringHistory, jobHistory, discarded;
        // Must be read before facade->Update, as it is the old side of the bank comparison below.
        facade->GetCurrentBank(picojson::object(), previousBank);
        result = facade->Update(*io, period, status, mediaChanges, monitoringHistory, jobHistory,
                                discarded);
        const Values values = facade->GetPrinterInfoValue();
        // An unforced update that failed publishes none of these events, though the row and the
        // flags are still dealt with below. A forced one publishes what it has and still returns
        // the failure.
        if (result == PIOErr::OK || forced) {
            printer.serial = values[Values::Key];
            // A forced update publishes the stored status even when it did
            // not change.
            if (forced && status.empty()) facade->GetStatus(picojson::object(), status);
            if (!status.empty()) {
                ZLOG(PublishStatus(printer, status));
                picojson::object bank;
                facade->GetCurrentBank(picojson::object(), bank);
                // Member gives null for a missing key, so a bank missing on both sides counts as
                // unchanged, and one missing on a single side sends the notice.
                if (Member(previousBank, JsonKey::currentBank) !=
                    Member(bank, JsonKey::currentBank)) {
                    UDPNotice::SendCurrentBankNotice(printer.serial.ToUtf8(), bank);
                }
            }
            if (!mediaChanges.empty()) {
                // Passed as a copy because the notice and the log line still need mediaChanges;
                // the histories below are moved, being used no further.
                PublishEvent("NotifyMedia", printer, picojson::object(mediaChanges));
                UDPNotice::SendUpdatedMediaNotice(printer.serial.ToUtf8(), mediaChanges);
                ZLOG("notify media update: ", MemberText(mediaChanges, JsonKey::media));
            }
            if (!monitoringHistory.empty()) {
                PublishEvent("NotifyHistory", printer, std::move(monitoringHistory));
                ZLOG("notify monitoring info update");
            }
            if (!jobHistory.empty()) {
                PublishEvent("NotifyHistory", printer, std::move(jobHistory));
                ZLOG("notify job update");
            }
        }
        flagsAfter = facade->GetFlags();
        // Uses the flags read after the update, so a flag changed during it reaches the row in the
        // same pass.
        UpdateDatabase(name, values, InterfaceType(flagsAfter, values));
    }

    if (flagsAfter != flagsBefore || forced) {
        ZLOG(PublishAndCacheAttributes(printer, facade->GetMonitoringFlags(false)));
    }
    return result;
}

// Works on its own copy of printer and drops the period, so the caller gets only the result.
PIOErr VerrinAgent::ForcedUpdate(Verrin::PrinterID printer) {
    int period = 0;
    try {
        return Update(printer, picojson::object(), period, true);
    } catch (...) {
        // Update reads no request content: whatever it throws is a failure.
        return ZLOG_CURRENT_EXCEPTION(PIOErr::Fatal);
    }
}

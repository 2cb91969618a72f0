/*
 * Drives one printer by name: opens its I/O, works out which printer answers and runs sequence
 * operations on it. GetOrCreate, Find, FindWithKey and TryFind return a facade with its
 * accessMutex held. Operations such as RunSequence go through OpenPrinterFacade, which reads the
 * serial number and has InitInfo attach the shared PrinterInfo, settle the flags and create
 * commandSpec and sequence. Cached queries skip the open and use what earlier calls left behind.
 * UseFamily must come first, because without a family neither commandSpec nor sequence can be
 * created.
 */
#include "PrinterLib/PrinterLibFacade.h"

#include <atomic>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <unordered_set>

#include "PrinterLib/SequenceStop.h"
#include "PrinterLib/StatusReplyLight.h"
#include "db/VerrinDBAccessor.h"
#include "messaging/JsonKeyConstants.h"
#include "support/Logger.h"
#include "support/PrinterKey.h"
#include "support/SharedObjectRegistry.h"
#include "support/WorkingPath.h"

namespace PrinterLib {

namespace {

// Every facade, keyed by printer name; emptied at shutdown.
SharedObjectRegistry<zelko::String, PrinterLibFacade> FacadeRegistry;
// The program's family, set once at start-up before any facade is made.
std::atomic<const Family*> ProgramFamily{nullptr};

// For a USB printer whose model is listed here, InitInfo clears FlagNoAutoMonitoring. The whole
// name must match, case and suffix included.
const char* const kAutoMonitoringModels[] = {
    "ZELKO VT-J6800 Series",
    "ZELKO VT-J6800M Series",
    "ZELKO VT-J6805 Series",
    "ZELKO VT-J8300 Series",
    "ZELKO VT-J8300M Series",
    "ZELKO VT-J8305 Series",
    "ZELKO VT-M6100 Series",
    "ZELKO VT-M4700 Series",
    "ZELKO VT-M36500 Series",
    "ZELKO VT-K58000 Series",
    "ZELKO VT-K58000H Series FpFy",
    "ZELKO VT-K58000H Series LcLm",
    "ZELKO VT-K58000H Series OrV",
    "ZELKO VT-N6600 Series",
    "ZELKO VT-N6600L Series",
    "ZELKO VT-K1900 Series",
    "ZELKO VT-Y2600 Series",
    "ZELKO VT-Y9900 Series",
    "ZELKO VT-M7400D Series",
    "ZELKO VT-J5200D Series",
    "ZELKO VT-M3900 Series",
    "ZELKO VT-J4900 Series",
    "ZELKO VT-M3900D Series",
    "ZELKO VT-J4900D Series",
    "ZELKO VT-J7900D Series",
    "ZELKO VT-M7400DL Series",
    "ZELKO VT-J5200DL Series",
    "ZELKO VT-J7900DM Series",
    "ZELKO VT-M7400DM Series",
    "ZELKO VT-J5200DM Series",
    "ZELKO QM-4600",
    "ZELKO QM-4600U",
    "ZELKO QM-27000",
    "ZELKO VT-K2700 Series",
    "ZELKO VT-K2700H Series FpFy",
    "ZELKO VT-K2700H Series LcLm",
    "ZELKO VT-K2700H Series OrVi",
    "ZELKO VT-K3800 Series",
    "ZELKO VT-K2600 Series",
    "ZELKO VT-M9600 Series",
    "ZELKO VT-K4700 Series",
    "ZELKO VT-K4700H Series FpFy",
    "ZELKO VT-K4700H Series LcLm",
    "ZELKO VT-K4700H Series OrV",
    "ZELKO VT-M2900 Series",
    "ZELKO VT-M1700 Series",
    "ZELKO VT-D4700 Series",
    "ZELKO VT-W2300 Series",
    "ZELKO VT-H5800 Series",
    "ZELKO VT-W4400 Series",
    "ZELKO QM-64000",
    "ZELKO QM-64000T",
    "ZELKO VT-W5900 Series",
    "ZELKO VT-K63000 Series",
    "ZELKO VT-H4100 Series",
};

const std::unordered_set<std::string>& AutoMonitoringModels() {
    // Built on the first call and kept for the rest of the process; if threads arrive together,
    // C++11 lets one build it while the others wait.
    static const std::unordered_set<std::string> models(std::begin(kAutoMonitoringModels),
                                                        std::end(kAutoMonitoringModels));
    return models;
}

zelko::String OrEmpty(const zelko::String* s) { return s ? *s : zelko::String(); }

}  // namespace

PrinterLibFacade::PrinterLibFacade(const zelko::String& id_, const zelko::String* modelName_,
                                   const zelko::String* key, int flags_)
    : id(id_), modelName(OrEmpty(modelName_)), flags(flags_), active(true), attempts(0) {
    // A null or empty key leaves info unset; GetKey then returns an empty string and InitInfo
    // works from the printer name alone.
    if (key && !key->empty()) {
        info = PrinterInfoRegistry.Get(key->ToUtf8(), key->ToUtf8());
    }
    // A constructor has no result to return, so an error is dropped here. Parts that could not be
    // made stay null and the next InitInfo tries them again.
    InitInfo(GetKey());
}

PrinterLibFacade::~PrinterLibFacade() = default;

std::string PrinterLibFacade::GetKey() const { return info ? info->GetKey().ToUtf8() : ""; }

PIOErr PrinterLibFacade::InitInfo(const std::string& key) {
    // Without an Io the model cannot be read from the printer and InitMediaIDStorage is skipped;
    // the other steps still run.
    std::unique_ptr<Io> none;
    return InitInfo(key, none);
}

PIOErr PrinterLibFacade::InitInfo(const std::string& key, std::unique_ptr<Io>& io) {
    if (!key.empty()) {
        // The printer behind a name can change, so a different key switches to that printer's
        // shared data. With the same key the current object is kept.
        if (!info || info->GetKey().ToUtf8() != key) {
            info = PrinterInfoRegistry.Get(key, key);
            if (!info) return PIOErr::BadMemory;
        }
        // Covers the reading and rewriting of flags down to the end of this block. boost::mutex is
        // not recursive, so nothing called inside may use GetFlags or SetFlags.
        boost::mutex::scoped_lock lock(stateMutex);
        // BindConnection settles USB or LAN and ReadModel the model name. The test below needs
        // both results, so they come first.
        BindConnection();
        ReadModel(io);
        // FlagNoAutoMonitoring ends up set just for a USB printer whose model is not listed;
        // otherwise it is cleared, whatever the model.
        if (flags & FlagUsb) {
            if (IsAutoMonitoringModel(GetModelName().ToUtf8())) {
                flags &= ~FlagNoAutoMonitoring;
            } else {
                flags |= FlagNoAutoMonitoring;
            }
        } else {
            flags &= ~FlagNoAutoMonitoring;
        }
    } else if (modelName.empty()) {
        Io::GetStoredDeviceIDString(id, modelName);
    }
    // Runs for a facade without a key too, so a known model name alone can be enough to create
    // both parts.
    const PIOErr rc = MakeCatalogueAndSequence();
    // Done when the caller passed an Io, as OpenPrinterFacade does after a status reply. The JSON
    // in out is dropped, and rc stays that of the creation step.
    if (io && info && commandSpec && sequence) {
        picojson::object out;
        sequence->InitMediaIDStorage(*io, *info, *commandSpec, picojson::object(), out);
    }
    return rc;
}

// REQUIRES: stateMutex held, info set.
void PrinterLibFacade::BindConnection() {
    const PrinterInfoValue value = info->GetValue();
    // Both strings must be filled to skip the lookup. While position 3 is empty the stored address
    // is read again on each call, even when an address is already known.
    if (!value[PrinterInfoValue::IPAddress].empty() && !value[3].empty()) return;
    zelko::String address;
    const PIOErr rc = Io::GetStoredIPAddressString(id, address);
    if (rc == PIOErr::OK) {
        info->SetIPAddress(address);
        flags = (flags | FlagLan) & ~FlagUsb;
    } else if (rc == PIOErr::NoData) {
        // Only a missing address says the printer is not on the LAN; a
        // database error leaves the connection kind as it was.
        if (flags & FlagLan) {
            // A word with both LAN and USB becomes LAN alone here, and one with neither becomes
            // USB in the other branch, so exactly one of the two is set afterwards.
            flags &= ~FlagUsb;
        } else {
            flags = (flags | FlagUsb) & ~FlagLan;
        }
    }
}

// REQUIRES: stateMutex held, info set.
void PrinterLibFacade::ReadModel(std::unique_ptr<Io>& io) {
    // A model already recorded is not asked for again. A failed or empty answer leaves it blank,
    // so the next open asks once more.
    if (!io || !info->GetModelName().empty()) return;
    zelko::String description;
    if (io->GetDeviceIDString(description) != PIOErr::OK || description.empty()) return;
    info->SetModelName(description);
    modelName = description;
    // Both were made for the former model name. MakeCatalogueAndSequence keeps objects that exist,
    // so they must be dropped here to be made anew.
    commandSpec.reset();
    sequence.reset();
}

PIOErr PrinterLibFacade::MakeCatalogueAndSequence() {
    // A step of InitInfo, and its lines are looked for under that name.
    constexpr const char* kLogName = "InitInfo";
    PIOErr rc = PIOErr::OK;
    const zelko::String model = GetModelName();
    const Family* family = ProgramFamily.load();
    // The two parts are tried separately, so a failed command spec does not stop the sequence from
    // being created. The result is OK just when both exist at the end.
    if (!commandSpec) {
        if (family) commandSpec = ESCP::EscpCommandSpec::Create(*family, model.ToUtf8());
        if (!commandSpec) {
            ZLOG_AS(kLogName, "command spec create failed: ", model);
            rc = PIOErr::PrinterNotSupported;
        }
    }
    if (!sequence) {
        if (family) sequence = VerrinSequence::Create(*family, model.ToUtf8());
        if (!sequence) {
            ZLOG_AS(kLogName, "sequence spec create failed: ", model);
            rc = PIOErr::PrinterNotSupported;
        }
    }
    return rc;
}

PIOErr PrinterLibFacade::OpenPrinterFacade(std::unique_ptr<Io>& io) {
    // Drops the caller's earlier Io first, so that the shutdown return below leaves a null
    // pointer.
    io.reset();
    // Without an I/O facade the caller marks nothing offline.
    if (SequencesStopped()) return PIOErr::Shutdown;
    io.reset(new Io(id));
    PIOErr rc = io->Lock();
    if (rc == PIOErr::OK) {
        std::vector<uint8_t> block;
        rc = io->GetStatus(block);
        if (rc == PIOErr::OK) {
            // Starts from the known key, so a reply that SetReply refuses keeps the printer's
            // present identity.
            std::string key = GetKey();
            StatusReplyLight light;
            if (light.SetReply(block.empty() ? nullptr : block.data(),
                               static_cast<int>(block.size()), rc)) {
                light.GetSerialNumber(key);
                // The reported serial names files and IPC objects; a refused
                // one counts as no key (IsSafePrinterKey logs it).
                if (!IsSafePrinterKey(zelko::String(key), __func__)) key.clear();
            }
            // An empty key keeps the present info and goes on to the creation step. A model
            // without a command spec or sequence makes the open fail although the printer
            // answered.
            rc = InitInfo(key, io);
        }
    }
    if (rc == PIOErr::OK) {
        // A facade made inactive comes back with the next successful open.
        active = true;
        return PIOErr::OK;
    }
    // After a failed open the stored address and missing parts are tried again, as PreUpdate needs
    // sequence to report the printer offline. The result is dropped so that the caller gets the
    // first error; io stays set for the same use.
    InitInfo(GetKey());
    ZLOG("open failed: ", id, " error: ", rc);
    return rc;
}

bool PrinterLibFacade::PreUpdate(std::unique_ptr<Io>& io, int& interval, picojson::object& status) {
    // Taken before the open, since a successful open sets active.
    const bool wasActive = active;
    const PIOErr rc = OpenPrinterFacade(io);
    // An inactive printer that still does not open ends here, without another offline status.
    if (!wasActive && rc != PIOErr::OK) return false;
    // With no key known there is no shared record to update, so the result is just whether the
    // open worked.
    if (!info) return rc == PIOErr::OK;
    if (rc != PIOErr::OK) {
        // io is null when the open was turned down for shutdown, so stopping the process does not
        // report the printer offline.
        if (io && sequence) {
            sequence->SetOffline(*io, *info, interval, status);
            if (!status.empty()) ZLOG("status error: ", rc);
        }
        return false;
    }
    const boost::shared_ptr<const StatusReply> old = info->GetStatusReply();
    // True when there is no record, or one that has no reply and is not yet marked as updating.
    // The marked record published below makes this false on the next call, so the updating status
    // is not produced again while it stays in place.
    if (!old || (!old->HasReply() && old->GetStatusText() != StatusTextUpdating)) {
        const Family* family = ProgramFamily.load();
        boost::shared_ptr<StatusReply> updating =
            family ? family->NewStatusReply() : boost::make_shared<StatusReply>();
        if (old) updating->Assign(*old, 0);
        updating->SetStatusText(StatusTextUpdating);
        // Published before GetStatus runs, because GetStatus reads the record back from info to
        // fill status.
        info->SetStatusReply(updating);
        GetStatus(picojson::object(), status);
    }
    return true;
}

// Works on an Io that is already open, such as the one PreUpdate hands back on success; it does
// not open the printer itself.
PIOErr PrinterLibFacade::Update(Io& io, int& interval, picojson::object& status,
                                picojson::object& mediaChanges, picojson::object& monitoringHistory,
                                picojson::object& jobHistory, picojson::object& discarded) {
    if (!sequence || !info || !commandSpec) {
        ZLOG("fatal error: sequence not allowed.");
        return PIOErr::PrinterOffline;
    }
    return sequence->UpdateStatus(io, *info, *commandSpec, interval, status, mediaChanges,
                                  monitoringHistory, jobHistory, discarded);
}

PIOErr PrinterLibFacade::RunSequence(const picojson::object& in, const SequenceOp& op) {
    // Checked before the open, because a successful open would make the facade active again.
    if (!active) return PIOErr::PrinterNotExists;
    std::unique_ptr<Io> io;
    const PIOErr rc = OpenPrinterFacade(io);
    if (rc != PIOErr::OK) return rc;
    if (!sequence || !io || !info || !commandSpec) return PIOErr::PrinterOffline;
    // The operations passed in this file are VerrinSequence member functions, so sequence is the
    // object they are called on. io is local and is destroyed when the operation is done.
    return op(*sequence, *io, *info, *commandSpec, in);
}

// Takes the same path as RunSequence; out is not touched unless the operation itself is reached.
PIOErr PrinterLibFacade::RunSequenceWithResult(const picojson::object& in, picojson::object& out,
                                               const SequenceQuery& op) {
    if (!active) return PIOErr::PrinterNotExists;
    std::unique_ptr<Io> io;
    const PIOErr rc = OpenPrinterFacade(io);
    if (rc != PIOErr::OK) return rc;
    if (!sequence || !io || !info || !commandSpec) return PIOErr::PrinterOffline;
    return op(*sequence, *io, *info, *commandSpec, in, out);
}

PIOErr PrinterLibFacade::WithSetting(PIOErr rc, bool& changed, bool reportsChange) {
    // A failure also clears whatever the caller had in changed, so an old true cannot survive it.
    changed = reportsChange && rc == PIOErr::OK;
    return rc;
}

PIOErr PrinterLibFacade::SetMasterPC(const picojson::object& in, bool& changed) {
    return WithSetting(RunSequence(in, &VerrinSequence::SetMasterPC), changed, true);
}
PIOErr PrinterLibFacade::SetPrinterFriendlyName(const picojson::object& in, bool& changed) {
    return WithSetting(RunSequence(in, &VerrinSequence::SetPrinterFriendlyName), changed, true);
}
PIOErr PrinterLibFacade::SetCurrentMedia(const picojson::object& in, bool& changed) {
    return WithSetting(RunSequence(in, &VerrinSequence::SetCurrentMedia), changed, true);
}
PIOErr PrinterLibFacade::SetMedia(const picojson::object& in, bool& changed) {
    return WithSetting(RunSequence(in, &VerrinSequence::SetMedia), changed, true);
}
PIOErr PrinterLibFacade::SetMediaUsage(const picojson::object& in, bool& changed) {
    return WithSetting(RunSequence(in, &VerrinSequence::SetMediaUsage), changed, true);
}
PIOErr PrinterLibFacade::SetMediaFeed(const picojson::object& in, bool& changed) {
    // A media feed does not count as a changed setting, so this stays false even after PIOErr::OK.
    // SetTime works the same way.
    changed = false;
    return WithSetting(RunSequence(in, &VerrinSequence::SetMediaFeed), changed, false);
}
PIOErr PrinterLibFacade::SetTime(const picojson::object& in, bool& changed) {
    changed = false;
    return WithSetting(RunSequence(in, &VerrinSequence::SetTime), changed, false);
}

PIOErr PrinterLibFacade::GetDefaultMediaInfo(const picojson::object& in, picojson::object& out) {
    if (!active) return PIOErr::PrinterNotExists;
    std::unique_ptr<Io> io;
    const PIOErr rc = OpenPrinterFacade(io);
    if (rc != PIOErr::OK) return rc;
    if (!info || !sequence) return PIOErr::Sequence;
    // commandSpec and the open Io let the sequence use the printer; without them the answer comes
    // from info alone.
    if (io && commandSpec) {
        return sequence->GetDefaultMediaInfoCache(*io, *info, *commandSpec, in, out);
    }
    return sequence->GetDefaultMediaInfoFromCache(*info, in, out);
}

// Answers from the shared data without opening the printer, so it can work while the printer is
// off, as long as info and sequence exist.
PIOErr PrinterLibFacade::GetMediaInfo(const picojson::object& in, picojson::object& out) {
    if (!active) return PIOErr::PrinterNotExists;
    if (!info || !sequence) return PIOErr::Sequence;
    return sequence->GetCachedMediaInfo(*info, in, out);
}

PIOErr PrinterLibFacade::GetStoredMediaInfo(const picojson::object& in, picojson::object& out) {
    return GetMediaInfo(in, out);
}

PIOErr PrinterLibFacade::GetStatus(const picojson::object&, picojson::object& out) {
    if (!active) return PIOErr::PrinterNotExists;
    if (!info || !sequence) return PIOErr::Sequence;
    // The copied pointer keeps this record alive while it is turned into JSON, even if another
    // thread publishes a newer one.
    const boost::shared_ptr<const StatusReply> reply = info->GetStatusReply();
    if (!reply) return PIOErr::Sequence;
    return sequence->MakeStatusJson(*reply, out);
}

PIOErr PrinterLibFacade::GetHistoryInfo(const picojson::object& in, picojson::object& out) {
    if (!active) return PIOErr::PrinterNotExists;
    if (!info || !sequence) return PIOErr::Sequence;
    return sequence->CheckHistoryMode(*info, in, out);
}

PIOErr PrinterLibFacade::GetCurrentBank(const picojson::object&, picojson::object& out) {
    if (!active) return PIOErr::PrinterNotExists;
    if (!info || !sequence) return PIOErr::Sequence;
    const boost::shared_ptr<const StatusReply> reply = info->GetStatusReply();
    if (!reply) return PIOErr::Sequence;
    // picojson keeps numbers as double, hence the cast.
    SetJsonValue(out, JsonKey::currentBank, static_cast<double>(reply->GetCurrentBank()));
    return PIOErr::OK;
}

PIOErr PrinterLibFacade::ChargeInk(const picojson::object& in) {
    return RunSequence(in, &VerrinSequence::ChargeInk);
}
PIOErr PrinterLibFacade::CleanNozzle(const picojson::object& in) {
    return RunSequence(in, &VerrinSequence::CleanNozzle);
}
PIOErr PrinterLibFacade::CircurateInk(const picojson::object& in) {
    return RunSequence(in, &VerrinSequence::CircurateInk);
}
PIOErr PrinterLibFacade::CheckNozzle(const picojson::object& in) {
    return RunSequence(in, &VerrinSequence::CheckNozzle);
}
PIOErr PrinterLibFacade::PreheatHeater(const picojson::object& in) {
    return RunSequence(in, &VerrinSequence::PreheatHeater);
}
PIOErr PrinterLibFacade::GatherStatusSheet(const picojson::object& in, picojson::object& out) {
    return RunSequenceWithResult(in, out, &VerrinSequence::GatherStatusSheet);
}
PIOErr PrinterLibFacade::GatherPrinterInfo(const picojson::object& in, picojson::object& out) {
    return RunSequenceWithResult(in, out, &VerrinSequence::GatherPrinterInfo);
}
PIOErr PrinterLibFacade::GatherJobInfo(const picojson::object& in, picojson::object& out) {
    return RunSequenceWithResult(in, out, &VerrinSequence::GatherJobInfo);
}
PIOErr PrinterLibFacade::GatherReservedInfo(const picojson::object& in, picojson::object& out) {
    return RunSequenceWithResult(in, out, &VerrinSequence::GatherReservedInfo);
}
PIOErr PrinterLibFacade::GatherPrinterStaticInfo(const picojson::object& in,
                                                 picojson::object& out) {
    return RunSequenceWithResult(in, out, &VerrinSequence::GatherPrinterStaticInfo);
}
PIOErr PrinterLibFacade::GatherMediaInfo(const picojson::object& in, picojson::object& out) {
    // The cast fixes the signature, which the compiler could not choose by itself for an
    // overloaded name.
    return RunSequenceWithResult(
        in, out, static_cast<SequenceGatherOperation>(&VerrinSequence::GatherMediaInfo));
}
PIOErr PrinterLibFacade::GetLongTermInfo(const picojson::object& in, picojson::object& out) {
    return RunSequenceWithResult(
        in, out, static_cast<SequenceGatherOperation>(&VerrinSequence::GetLongTermInfo));
}

// These are the parts RunSequence needs besides an open Io. They can be present while the printer
// itself is unreachable.
bool PrinterLibFacade::IsReady() { return info && commandSpec && sequence; }

PIOErr PrinterLibFacade::CheckConnection(const picojson::object&, picojson::object&) {
    if (!active) return PIOErr::PrinterNotExists;
    std::unique_ptr<Io> io;
    // More than a probe: a successful open also refreshes the key, the flags and the active mark.
    // The Io is destroyed on return.
    return OpenPrinterFacade(io);
}

PIOErr PrinterLibFacade::ReservedOperation() { return PIOErr::NotImplemented; }

PIOErr PrinterLibFacade::GetMonitoringChecker(PrinterMonitoringChecker& out) {
    const std::string key = GetKey();
    // A checker is made just for a printer with FlagNoAutoMonitoring and a known key. GetFlags has
    // released stateMutex again before Make runs.
    if ((GetFlags() & FlagNoAutoMonitoring) && !key.empty()) {
        return PrinterMonitoringChecker::Make(key, GetModelName().ToUtf8(), out);
    }
    out = PrinterMonitoringChecker();
    return PIOErr::OK;
}

std::pair<bool, bool> PrinterLibFacade::UpdateMonitoringState() {
    // Held to the end, so flags is read directly; GetFlags would wait here for the same mutex.
    // GetKey and GetModelName do not take it.
    boost::mutex::scoped_lock lock(stateMutex);
    const boost::shared_ptr<const StatusReply> reply =
        info ? info->GetStatusReply() : boost::shared_ptr<const StatusReply>();
    // While no reply has arrived, the first call grants monitoring without asking the checker.
    // attempts goes from 0 to 1, so the next call takes the path below.
    if (!(reply && reply->HasReply()) && attempts < 1) {
        flags |= FlagMonitoring;
        ++attempts;
        return {true, true};
    }
    const std::string key = GetKey();
    bool allowed = true;
    // A LAN printer, a listed USB model and a printer without a key are allowed without a probe.
    if ((flags & FlagUsb) && (flags & FlagNoAutoMonitoring) && !key.empty()) {
        // A claim that cannot be looked at is not taken as granted.
        PrinterMonitoringChecker probe;
        allowed = PrinterMonitoringChecker::Make(key, GetModelName().ToUtf8(),
                                                 PrinterMonitoringChecker::ProbeOnly(),
                                                 probe) == PIOErr::OK &&
                  probe.IsMonitoringAllowed();
    }
    if (allowed) {
        flags |= FlagMonitoring;
    } else {
        flags &= ~FlagMonitoring;
    }
    return {false, allowed};
}

picojson::object PrinterLibFacade::GetMonitoringFlags(bool workOfflineOnly) {
    // Read once, so that the members describe the same moment.
    const int word = GetFlags();
    picojson::object out;
    if (workOfflineOnly) {
        out["workOffline"] = picojson::value((word & FlagWorkOffline) != 0);
    } else {
        out["monitoring"] = picojson::value((word & FlagMonitoring) != 0);
        out[JsonKey::monitoringRawBit] = picojson::value(static_cast<double>(word));
    }
    // The flag is a ban, so the member is its inverse: a cleared bit gives true.
    out["allowAutoMonitoring"] = picojson::value((word & FlagNoAutoMonitoring) == 0);
    return out;
}

void PrinterLibFacade::SetActive(bool value) { active = value; }

std::pair<bool, int> PrinterLibFacade::GetStatusCode() {
    const boost::shared_ptr<const StatusReply> reply =
        info ? info->GetStatusReply() : boost::shared_ptr<const StatusReply>();
    // The first member tells whether the code is real: {false, 0} means no reply yet, while {true,
    // 0} would be a reported 0.
    if (!reply || !reply->HasReply()) return {false, 0};
    return {true, reply->GetStatusCode()};
}

int PrinterLibFacade::GetFlags() {
    boost::mutex::scoped_lock lock(stateMutex);
    return flags;
}

void PrinterLibFacade::SetFlags(int value) {
    boost::mutex::scoped_lock lock(stateMutex);
    // Replaces the whole word. Code that changes single bits, such as UpdateMonitoringState, holds
    // stateMutex over both the read and the write instead.
    flags = value;
}

void PrinterLibFacade::Reset(bool clearFlags) {
    modelName = zelko::String();
    // Lets go of this facade's reference; the registry entry and its data remain. GetKey is empty
    // until the key is learned again. active and attempts stay as they are.
    info.reset();
    commandSpec.reset();
    sequence.reset();
    if (clearFlags) SetFlags(0);
}

PrinterInfoValue PrinterLibFacade::GetPrinterInfoValue() {
    if (info) return info->GetValue();
    PrinterInfoValue value;
    value[PrinterInfoValue::ModelName] = modelName;
    return value;
}

zelko::String PrinterLibFacade::GetModelName() {
    // The shared name wins; the facade's own copy serves when there is no info or its name is
    // blank.
    if (info) {
        zelko::String model = info->GetModelName();
        if (!model.empty()) return model;
    }
    return modelName;
}

LockedFacade PrinterLibFacade::GetOrCreate(const zelko::String& id, const zelko::String* modelName,
                                           const zelko::String* key, int flags) {
    boost::shared_ptr<PrinterLibFacade> facade = FacadeRegistry.Get(id, id, modelName, key, flags);
    if (!facade) return LockedFacade();
    // Waits until another holder is done. The lock must be taken before facade is moved from, and
    // the shared pointer in the result keeps the mutex alive while it is held.
    boost::unique_lock<boost::mutex> lock(facade->accessMutex);
    return LockedFacade(std::move(facade), std::move(lock));
}

// An unknown name gives an empty handle instead of a new facade.
LockedFacade PrinterLibFacade::Find(const zelko::String& id) {
    boost::shared_ptr<PrinterLibFacade> facade = FacadeRegistry.Find(id);
    if (!facade) return LockedFacade();
    boost::unique_lock<boost::mutex> lock(facade->accessMutex);
    return LockedFacade(std::move(facade), std::move(lock));
}

LockedFacade PrinterLibFacade::FindWithKey(const zelko::String& id, const zelko::String& key) {
    LockedFacade found = Find(id);
    if (!found || key.empty()) return found;
    const std::string own = found->GetKey();
    // Refuses just when both keys are known and differ: own key A1 against B2 gives an empty
    // handle and releases the lock, while an own key still blank is accepted.
    if (!own.empty() && own != key.ToUtf8()) return LockedFacade();
    return found;
}

LockedFacade PrinterLibFacade::TryFind(const zelko::String& id) {
    boost::shared_ptr<PrinterLibFacade> facade = FacadeRegistry.Find(id);
    if (!facade) return LockedFacade();
    boost::unique_lock<boost::mutex> lock(facade->accessMutex, boost::try_to_lock);
    // Busy and unknown both give an empty handle, so the caller cannot tell them apart.
    if (!lock.owns_lock()) return LockedFacade();
    return LockedFacade(std::move(facade), std::move(lock));
}

// Keeps the address, not a copy, so the family must outlive its use by the facades.
void PrinterLibFacade::UseFamily(const Family& family) { ProgramFamily.store(&family); }

void PrinterLibFacade::ClearAll() { FacadeRegistry.Clear(nullptr); }

void PrinterLibFacade::ResetPrinter(const zelko::String& id) {
    // Find waits for accessMutex, so the reset cannot cut into another holder's operation. The
    // facade stays registered, with its flags at 0.
    LockedFacade found = Find(id);
    if (found) found->Reset(true);
}

// Takes no accessMutex here; a holder's shared pointer keeps the facade alive until it is let go.
void PrinterLibFacade::Remove(const zelko::String& id) { FacadeRegistry.Remove(id, nullptr); }

void InitDatabasePath() {
    const boost::filesystem::path path = boost::filesystem::path(GetWorkingPath()) / "database.db";
    // Goes through zelko::String so that the database layer gets the path in UTF-8.
    SetDBPath(zelko::String(path.string()).ToUtf8());
}

bool IsAutoMonitoringModel(const std::string& model) {
    return AutoMonitoringModels().count(model) != 0;
}

PIOErr GetAvailable3LayersMedia(const zelko::String&, const zelko::String&, picojson::object& out) {
    // Both string arguments are ignored, so the answer does not depend on the printer; a nonzero
    // result becomes true.
    out["Available3LayersMedia"] = picojson::value(VerrinSequence::GetAvailable3LayersMedia() != 0);
    return PIOErr::OK;
}

}  // namespace PrinterLib

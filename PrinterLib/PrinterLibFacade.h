#pragma once

#include <picojson.h>

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "PrinterLib/Family.h"
#include "PrinterLib/LockedFacade.h"
#include "PrinterLib/PrinterInfo.h"
#include "PrinterLib/SearchedPrinterInfo.h"
#include "PrinterLib/VerrinSequence.h"
#include "escp/EscpCommandSpec.h"
#include "printerio/PrinterIOFacade.h"
#include "printerio/PrinterVO.h"
#include "support/PIOErr.h"
#include "support/String.h"

#include "PrinterLib/PrinterMonitoringChecker.h"

namespace PrinterLib {

// The one object per printer through which the agent reaches it: binds the
// printer's shared data, decides LAN or USB and whether the agent may
// monitor it on its own, owns the catalogue and sequence made for its
// model, and opens a printer I/O facade for each operation.
//
// Every caller holds the facade through a LockedFacade (accessMutex) for
// the whole time it uses it. Lock order: accessMutex, the management
// program's semaphore (a try), the per-printer I/O mutex, stateMutex, the
// printer data's locks. Not copyable.
class PrinterLibFacade {
public:
    enum Flags {
        FlagLan = 0x1,
        FlagUsb = 0x2,
        FlagDummy = 0x4,
        FlagMonitoring = 0x10,
        FlagNoAutoMonitoring = 0x20,
        FlagWorkOffline = 0x200,
    };
    using Io = printerIO::PrinterIOFacade;
    using SequenceOp = std::function<PIOErr(VerrinSequence&, Io&, PrinterInfo&,
                                            ESCP::EscpCommandSpec&, const picojson::object&)>;
    using SequenceQuery =
        std::function<PIOErr(VerrinSequence&, Io&, PrinterInfo&, ESCP::EscpCommandSpec&,
                             const picojson::object&, picojson::object&)>;

    // modelName and key may be null; null or empty counts as empty. A
    // non-empty key binds the printer data at once.
    PrinterLibFacade(const zelko::String& id, const zelko::String* modelName,
                     const zelko::String* key, int flags);
    PrinterLibFacade(const PrinterLibFacade&) = delete;
    PrinterLibFacade& operator=(const PrinterLibFacade&) = delete;
    virtual ~PrinterLibFacade();

    // Binds and completes the printer data for key (UTF-8): connection
    // bits, model, catalogue, sequence, media-ID store. BadMemory when no
    // printer data can be had; PrinterNotSupported when the catalogue or the
    // sequence cannot be made for the model.
    virtual PIOErr InitInfo(const std::string& key, std::unique_ptr<Io>& io);
    virtual PIOErr InitInfo(const std::string& key);

    // First step of the periodic update; true when the printer was opened.
    // io keeps the opened I/O facade for Update.
    virtual bool PreUpdate(std::unique_ptr<Io>& io, int& interval, picojson::object& status);
    // Second step: the sequence's status update on the io PreUpdate opened.
    virtual PIOErr Update(Io& io, int& interval, picojson::object& status,
                          picojson::object& mediaChanges, picojson::object& monitoringHistory,
                          picojson::object& jobHistory, picojson::object& discarded);

    virtual PIOErr SetMasterPC(const picojson::object& in, bool& changed);
    virtual PIOErr SetPrinterFriendlyName(const picojson::object& in, bool& changed);
    virtual PIOErr SetCurrentMedia(const picojson::object& in, bool& changed);
    virtual PIOErr SetMedia(const picojson::object& in, bool& changed);
    virtual PIOErr SetMediaUsage(const picojson::object& in, bool& changed);
    virtual PIOErr SetMediaFeed(const picojson::object& in, bool& changed);
    virtual PIOErr SetTime(const picojson::object& in, bool& changed);
    virtual PIOErr GetDefaultMediaInfo(const picojson::object& in, picojson::object& out);
    virtual PIOErr GetMediaInfo(const picojson::object& in, picojson::object& out);
    virtual PIOErr GetStoredMediaInfo(const picojson::object& in, picojson::object& out);
    virtual PIOErr GetStatus(const picojson::object& in, picojson::object& out);
    virtual PIOErr GetHistoryInfo(const picojson::object& in, picojson::object& out);
    virtual PIOErr GetCurrentBank(const picojson::object& in, picojson::object& out);
    virtual PIOErr ChargeInk(const picojson::object& in);
    virtual PIOErr CleanNozzle(const picojson::object& in);
    virtual PIOErr CircurateInk(const picojson::object& in);
    virtual PIOErr CheckNozzle(const picojson::object& in);
    virtual PIOErr PreheatHeater(const picojson::object& in);
    virtual PIOErr GatherStatusSheet(const picojson::object& in, picojson::object& out);
    virtual PIOErr GatherPrinterInfo(const picojson::object& in, picojson::object& out);
    virtual PIOErr GatherJobInfo(const picojson::object& in, picojson::object& out);
    virtual PIOErr GatherReservedInfo(const picojson::object& in, picojson::object& out);
    virtual PIOErr GatherPrinterStaticInfo(const picojson::object& in, picojson::object& out);
    virtual PIOErr GatherMediaInfo(const picojson::object& in, picojson::object& out);
    virtual PIOErr GetLongTermInfo(const picojson::object& in, picojson::object& out);
    virtual bool IsReady();
    // Opens and closes again; PrinterNotExists while inactive.
    virtual PIOErr CheckConnection(const picojson::object& in, picojson::object& out);
    virtual PIOErr ReservedOperation();
    // Into out: the try-lock checker for a printer outside the
    // auto-monitoring set that has a key; otherwise an empty checker (grants
    // everything). OK, or BadMemory when the checker cannot be made.
    virtual PIOErr GetMonitoringChecker(PrinterMonitoringChecker& out);
    // (first attempt, monitoring allowed); sets or clears FlagMonitoring.
    virtual std::pair<bool, bool> UpdateMonitoringState();
    virtual picojson::object GetMonitoringFlags(bool workOfflineOnly);
    virtual void SetActive(bool active);
    // The frame: PrinterNotExists while inactive; the open's code when the
    // open fails; PrinterOffline when the facade is incomplete after it;
    // else op's code. The printer is closed again before returning.
    virtual PIOErr RunSequence(const picojson::object& in, const SequenceOp& op);
    virtual PIOErr RunSequenceWithResult(const picojson::object& in, picojson::object& out,
                                         const SequenceQuery& op);
    // (true, status code) when a status with reply bytes is stored.
    virtual std::pair<bool, int> GetStatusCode();

    // Opens the printer for one operation and re-keys the facade to the
    // serial number the printer reports. io holds the I/O facade on return,
    // also after a failure; once sequences are stopped (SequenceStop.h) it
    // is empty and the result is Shutdown, with nothing opened.
    PIOErr OpenPrinterFacade(std::unique_ptr<Io>& io);

    int GetFlags();
    void SetFlags(int flags);
    bool IsUsbConnection() { return (GetFlags() & FlagUsb) != 0; }
    bool IsActive() const { return active; }
    void Reset(bool clearFlags);
    PrinterInfoValue GetPrinterInfoValue();
    zelko::String GetModelName();
    // Key of the bound printer data in UTF-8; empty without printer data.
    std::string GetKey() const;
    const boost::shared_ptr<PrinterInfo>& GetInfo() const { return info; }

    // The program's family, whose catalogue, sequence and status replies
    // every facade makes. REQUIRES: called at start-up before any facade
    // is made; family stays alive until the process ends. Without one, no
    // facade can make its catalogue and sequence (PrinterNotSupported).
    static void UseFamily(const Family& family);

    // Lookups over the process-wide registry keyed by printer name. Each
    // returns a handle owning the facade's access mutex; no registry mutex
    // is held while waiting for it.
    static LockedFacade GetOrCreate(const zelko::String& id, const zelko::String* modelName,
                                    const zelko::String* key, int flags);
    static LockedFacade Find(const zelko::String& id);
    // As Find, but empty when both keys are non-empty and differ.
    static LockedFacade FindWithKey(const zelko::String& id, const zelko::String& key);
    // As Find, but empty at once when the facade is busy.
    static LockedFacade TryFind(const zelko::String& id);
    static void ClearAll();
    static void ResetPrinter(const zelko::String& id);
    static void Remove(const zelko::String& id);

    // Searches USB and the LAN, prepares a facade for every printer found
    // whose model is in models (all when empty), adds the dummy printers and
    // hands the list to onResult; answers the device search's code, or
    // Shutdown without keepGoing. known is not used. Returns after every
    // worker has ended (one thread per found printer).
    static PIOErr SearchDevices(std::function<void(std::vector<SearchedPrinterInfo>&&)> onResult,
                                const std::vector<std::string>& ipv4Addresses,
                                const std::vector<std::string>& ipv6Addresses,
                                const std::vector<std::string>& models,
                                const std::map<const zelko::String, SearchedPrinterInfo>& known,
                                bool openAll, bool broadcast, std::function<bool()> keepGoing);
    // The found addresses among the given ones whose printers can be locked
    // and answer a status request, in the search's order.
    static std::vector<std::string> CheckDevicesOnline(
        const std::vector<std::string>& ipv4Addresses,
        const std::vector<std::string>& ipv6Addresses, const std::vector<std::string>& models);

private:
    friend void ReadDummyPrinters(std::vector<SearchedPrinterInfo>& out);
    static void SearchWorker(const printerIO::PrinterVO& vo, bool openAll,
                             std::vector<SearchedPrinterInfo>& results, std::mutex& resultsMutex);
    void BindConnection();
    void ReadModel(std::unique_ptr<Io>& io);
    PIOErr MakeCatalogueAndSequence();
    PIOErr WithSetting(PIOErr rc, bool& changed, bool reportsChange);

    zelko::String id;
    zelko::String modelName;
    boost::shared_ptr<PrinterInfo> info;
    std::unique_ptr<ESCP::EscpCommandSpec> commandSpec;
    std::unique_ptr<VerrinSequence> sequence;
    boost::mutex stateMutex;  // guards flags, attempts and InitInfo's binding; after accessMutex
    int flags;
    boost::mutex accessMutex;  // held by a LockedFacade; first lock of every operation
    bool active;
    int attempts;
};

// Sets the process-wide database path to the working directory's
// "database.db". Called once at start-up, before any facade is made.
void InitDatabasePath();

// Membership in the fixed set of 55 model names that may be monitored
// without the management program's lock (exact, case-sensitive).
bool IsAutoMonitoringModel(const std::string& model);

// out["Available3LayersMedia"] from the sequence's predicate; always OK.
PIOErr GetAvailable3LayersMedia(const zelko::String& model, const zelko::String& mediaId,
                                picojson::object& out);

}  // namespace PrinterLib

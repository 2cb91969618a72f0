#pragma once

#include <picojson.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "PrinterLib/Family.h"
#include "PrinterLib/InkStateFlags.h"
#include "PrinterLib/PrinterInfo.h"
#include "PrinterLib/SequenceExchange.h"
#include "PrinterLib/StatusReply.h"
#include "escp/EscpCommandSpec.h"
#include "printerio/PrinterIOFacade.h"
#include "snmp/SnmpChannel.h"
#include "support/PIOErr.h"

namespace PrinterLib {

// The printer operations of the family. One sequence belongs to each
// facade, which runs its operations one at a time with the printer opened
// and locked (and leaves it open); every operation keeps its working data
// on its own stack. Not copyable.
class VerrinSequence {
public:
    // A new sequence of family for one of the family's model names or the
    // empty name, null for any other. When construction throws, logs
    // "sequence create failed: " and the model, and returns null.
    static std::unique_ptr<VerrinSequence> Create(const Family& family,
                                                  const std::string& modelName);

    // family must outlive the sequence.
    explicit VerrinSequence(const Family& family) : family_(family) {}
    VerrinSequence(const VerrinSequence&) = delete;
    VerrinSequence& operator=(const VerrinSequence&) = delete;
    virtual ~VerrinSequence() = default;

    using Io = printerIO::PrinterIOFacade;
    using Spec = ESCP::EscpCommandSpec;
    using Params = picojson::object;

    const Family& GetFamily() const { return family_; }
    // The traits of the printer's model.
    const ModelTraits& Traits(const PrinterInfo& info) const;

    // -- Frame and operations every family answers the same way
    // (VerrinSequence.cpp).
    PIOErr SetMasterPC(Io&, const PrinterInfo&, Spec&, const Params&);
    PIOErr SetMediaUsage(Io&, const PrinterInfo&, Spec&, const Params&);
    PIOErr ChargeInk(Io&, const PrinterInfo&, Spec&, const Params&);
    PIOErr CircurateInk(Io&, const PrinterInfo&, Spec&, const Params&);
    PIOErr GatherReservedInfo(Io&, PrinterInfo&, Spec&, const Params&, picojson::object&);
    PIOErr GetJobHistory(Io&, PrinterInfo&, Spec&, const Params&, picojson::object&);
    PIOErr GetMonitoringHistory(Io&, PrinterInfo&, Spec&, const Params&, picojson::object&);
    PIOErr NotSupportedOperation(Io&, const PrinterInfo&, Spec&, const Params&);
    PIOErr NotImplementedOperation(Io&, const PrinterInfo&, Spec&, const Params&);
    // Opens the printer's media-ID store once per sequence object. Sequence
    // when the printer data has no key (the store is then not marked open).
    PIOErr InitMediaIDStorage(Io&, const PrinterInfo&, Spec&, const Params&, picojson::object&);
    bool IsMediaIDStorageReady() const { return mediaIdStorageReady_; }
    // in["history"]: "job" gives OK, "monitoring" PrinterNotSupported,
    // anything else or missing BadArguments. out is left as it was.
    PIOErr CheckHistoryMode(const PrinterInfo&, const Params& in, picojson::object& out);
    static int GetAvailable3LayersMedia() { return 1; }

    // -- Status update (VerrinSequenceStatus.cpp).
    // The periodic update. While the stored status is not online, the
    // static information is gathered into staticInfo first; when that fails
    // the update ends there (nothing read, stored or set) unless the stored
    // status is the "Updating" placeholder. Then the status and what belongs
    // with it are read into a new reply (UpdatePrinterStatus), the media are
    // refreshed into media (not while printing once a media list is kept),
    // and the long-term counters are read when the last read is more than
    // 60 s old. When the new reply differs from the stored one, status is
    // filled from it and it is stored; otherwise status and the stored reply
    // stay as they were. interval: 3 with a job, 10 without, 20 without a
    // status body or offline. The two histories are not used. OK, or
    // Shutdown once sequences are stopped (SequenceStop.h): then nothing is
    // stored and status stays as it was.
    PIOErr UpdateStatus(Io&, PrinterInfo&, Spec&, int& interval, picojson::object& status,
                        picojson::object& media, picojson::object& monitoringHistory,
                        picojson::object& jobHistory, picojson::object& staticInfo);
    // Fills reply from the printer, in this order: the status read (a copy
    // of old marked busy or offline when it fails); the ink slot states
    // where the family's update rules place them (models with ink slots
    // only); after a good read the media step and the error codes; the
    // family's extra queries (ReadExtraStatus); the cleaning progress and
    // the values carried from old. True when reply differs from old.
    virtual bool UpdatePrinterStatus(Io&, PrinterInfo&, Spec&, const StatusReply& old,
                                     StatusReply& reply);
    // For a printer that cannot be opened: a stored status that is online
    // or busy is replaced by a copy marked busy or offline, status is filled
    // from it and interval set to 20. A status already offline (or none)
    // changes nothing. Always OK.
    PIOErr SetOffline(Io&, PrinterInfo&, int& interval, picojson::object& status);
    // The long-term cleaning counters; {0, 0, 0} on failure: the send
    // result, or PrinterReply for a reply that fits no form or refuses
    // (logged as the family's update rules say).
    virtual PIOErr GetLongTermInfo(Io&, Spec&, NoticeCleaningInfo& counters);
    // The facade's form: "cleaningInfo", "cleaningLength", "cleaningPages"
    // and empty "monitoring" and "jobData" into result, untouched on
    // failure. The parameters are not read.
    PIOErr GetLongTermInfo(Io&, PrinterInfo&, Spec&, const Params&, picojson::object&);

    // -- Status JSON (VerrinSequenceStatusJson.cpp).
    // Sets every member of the status object of `reply` on `out` and
    // removes none: members left unset ("eventMark", the input path's
    // "remain" and "size") keep what `out` held. Always OK. Reads only
    // const members of the reply, so it may run on a published one from
    // any thread. "heater" only for a family whose status rules have one,
    // its states named by them; "printerInfo" gets the family's members
    // (AddPrinterInfoMembers). Virtual so that a family can report records
    // of its own.
    virtual PIOErr MakeStatusJson(const StatusReply& reply, picojson::object& out);
    // One boolean per state bit under its name, and "ok".
    static picojson::object MakeInkStateObject(InkStateFlags flags);
    // Moves `array` into the member of `out` named by MonitoringRawBitKeys
    // for the record id. REQUIRES: id is a key of MonitoringRawBitKeys
    // (throws zelko::implementation_error otherwise).
    static void SetStatusArray(picojson::object& out, int id, picojson::array&& array);
    // Offset (a multiple of the record size) of the preferred record in a
    // list of one leading byte and 15-byte (16-byte) records; 0 when none
    // is preferred or the list is empty. Nothing outside the list is read.
    static int FindPreferredRecord15(const std::vector<uint8_t>& v);
    static int FindPreferredRecord16(const std::vector<uint8_t>& v);

    // -- Media information, media caches and media settings
    // (VerrinSequenceMedia.cpp, VerrinSequenceMediaCache.cpp,
    // VerrinSequenceMediaSettings.cpp). Banks are numbered 1 to the
    // family's bank count; as JSON keys they are decimal text without
    // leading zeros, the one form used for storing and for looking up.

    // Selects in["current"] (a number) as the printer's bank. PrinterBusy
    // without an idle stored status; BadArguments, with nothing sent, for a
    // missing or non-number "current"; the send result; PrinterReply for a
    // refusal or an answer of no known form, PrinterBusy for "BUSY".
    PIOErr SetCurrentMedia(Io&, const PrinterInfo&, Spec&, const Params&);
    // Writes the banks of in ("1" to the bank count: bank objects as the
    // media cache holds them; "version" is ignored; a bank value that is no
    // object is skipped) in bank order, each by the model's media tables:
    // the initialisation when "reset" is set, then the family's steps.
    // PrinterBusy without an idle stored status. The whole request is
    // checked and encoded before the first command: bad content is
    // BadArguments with nothing sent. Otherwise the first failing command's
    // code (send result; PrinterReply for a refusal or unknown answer;
    // PrinterBusy for "BUSY"); a failure of a separate write does not stop
    // the writes after it. PrinterNotSupported, nothing sent, when the
    // model's tables are not writable.
    virtual PIOErr SetMedia(Io&, const PrinterInfo&, Spec&, const Params&);
    // The facade's form: runs the form below with the stored status reply.
    PIOErr GatherMediaInfo(Io&, PrinterInfo&, Spec&, const Params&, picojson::object&);
    // Reads the media list and the banks whose change byte moved, merges
    // them into the media cache and the media-ID store, and fills out with
    // "media" (the changed banks) and "utc". Nothing changed: OK with out
    // and the cache untouched. On failure out and the printer data stay as
    // they were, so the next run reads the same banks again. status is not
    // read.
    PIOErr GatherMediaInfo(Io&, const StatusReply* status, PrinterInfo&, Spec&,
                           picojson::object& out);
    // Reads parameters and backup data of each bank in banks (numbers) into
    // out[bank as decimal text]. BadArguments for a non-number; PrinterReply
    // for a refused, unknown or incomplete reply, or one for another bank;
    // banks read before a failure stay in out.
    virtual PIOErr GatherChangedMediaInfo(Io&, Spec&, const picojson::array& banks,
                                          picojson::object& out);
    // The media step of the status update: GatherMediaInfo, then the cached
    // media of reply's current bank become reply's media parameters when
    // they differ from old's (changed is then set). Failures end the step.
    void RefreshMediaInfo(Io&, StatusReply& reply, const StatusReply& old, PrinterInfo&, Spec&,
                          picojson::object& out, bool& changed);

    // From the bank cache, without printer I/O: in["no"] is a non-empty
    // array of bank numbers or "all". out[bank] is the cached object or
    // null, plus "version" 0 and "utc" (the cache's date). BadArguments for
    // any other "no" (nothing written), and with the model's strictRequests
    // for a bank outside 1 to the bank count; NoData while the cache is
    // empty.
    PIOErr GetCachedMediaInfo(const PrinterInfo&, const Params& in, picojson::object& out);
    // Default media of in["baseMedia"] (an array of numbers or "all"): the
    // cached ones, and those not cached read from the printer, after which
    // the default-media cache holds exactly this answer.
    PIOErr GetDefaultMediaInfoCache(Io&, PrinterInfo&, Spec&, const Params& in,
                                    picojson::object& out);
    // As GetDefaultMediaInfoCache from the cache alone; uncached numbers are
    // left out.
    PIOErr GetDefaultMediaInfoFromCache(const PrinterInfo&, const Params& in,
                                        picojson::object& out);
    // The cached default media of in["baseMedia"] into out, the numbers not
    // cached appended to missing, in list order. BadArguments for another
    // "baseMedia", and at once at a non-number in it (with the model's
    // strictRequests also at a number outside 0 to 255); what the numbers
    // before it added to out and missing stays.
    virtual PIOErr CollectBaseMediaInfo(const PrinterInfo&, const Params& in,
                                        picojson::array& missing, picojson::object& out);
    // Reads the default media of in["baseMedia"] (an array of numbers) from
    // the printer into out. BadArguments, with nothing sent, for another
    // "baseMedia" or a non-number in it; the send result; PrinterReply for
    // a refused or incomplete reply, or one for another base medium.
    virtual PIOErr GatherDefaultMediaInfo(Io&, const PrinterInfo&, Spec&, const Params& in,
                                          picojson::object& out);

    // -- Maintenance (VerrinSequenceMaintenance.cpp). None reads params.
    // Head cleaning with the model's cleaning command, sent without reading
    // an answer. PrinterBusy (nothing sent) without a stored status or when
    // it is not idle; else the send result.
    virtual PIOErr CleanNozzle(Io&, const PrinterInfo&, Spec&, const Params&);
    // The nozzle-check pattern as one remote-mode job (NozzleCheckJob),
    // sent without reading an answer. PrinterBusy as CleanNozzle; else the
    // send result.
    virtual PIOErr CheckNozzle(Io&, const PrinterInfo&, Spec&, const Params&);
    // Starts the heaters as the family's preheat policy says. With the
    // common policy: whatever the status; BadCommand when the exchange fails
    // (Shutdown when it was refused because sequences are stopped),
    // InvalidFormat when the answer is a refusal or fits no form. Without
    // the idle test or the answer's match their results do not occur; a
    // failed send is then its own code. PrinterNotSupported, nothing sent,
    // for a family without a heater.
    PIOErr PreheatHeater(Io&, const PrinterInfo&, Spec&, const Params&);

    // The parts of the nozzle-check job, in the order the printer reads them.
    enum class NozzleCheckPart {
        JobName,            // job attribute: the job's name
        PaperPath,          // the paper path of the pattern
        Pattern,            // the nozzle-check pattern
        ExitRemoteMode,     // leave remote mode
        InitializePrinter,  // reset
        EnterRemoteMode,    // enter remote mode again
        EndOfJob,           // job attribute: end of job
    };

    // -- Printer settings (VerrinSequenceSettings.cpp). Each writes one
    // setting and matches the answer: OK, BadArguments for a missing key, a
    // value of another JSON type or out of range (nothing sent), the send
    // result, PrinterBusy for a "BUSY" answer, PrinterReply for a refusal or
    // an answer that fits no form.
    // in: "year" (1970-9999), "month", "day" (a day of that month), "hour",
    // "minute", "second". Then PrinterBusy without a stored status or when
    // it is not idle.
    PIOErr SetTime(Io&, const PrinterInfo&, Spec&, const Params& in);
    // in: "no" (the bank, 0-255), "dataLength", "printLength" (32-bit,
    // signed or not, and not 0 once truncated). Virtual for a family that
    // has no media feed adjustment.
    virtual PIOErr SetMediaFeed(Io&, const PrinterInfo&, Spec&, const Params& in);
    // in: "friendlyName", sent as its first 60 UTF-8 bytes at most, cut
    // before a code point that would not fit whole.
    PIOErr SetPrinterFriendlyName(Io&, const PrinterInfo&, Spec&, const Params& in);

    // -- Printer information (VerrinSequencePrinterInfo.cpp).
    // in["filepath"]: a file that must not exist yet, created without
    // following a link; it receives every section of the family's
    // PrinterInfoSections in turn and then the 14-byte
    // BuildPrinterInfoPayload. BadArguments without a string path (or one
    // holding a NUL), FileAlreadyExists when something is there, WriteFile
    // when it cannot be created or written (nothing sent when it cannot be
    // created), the send result, PrinterReply for an answer that fits no
    // form, Sequence for a chunk at another offset or one without data. A
    // failed file keeps what was written; out is not written.
    virtual PIOErr GatherPrinterInfo(Io&, const PrinterInfo&, Spec&, const Params& in,
                                     picojson::object& out);
    // Model name (from the printer data, else the device ID), firmware
    // version, region (as the model) and IPv4 address (null for a USB
    // printer, absent when it cannot be read) into out ("modelName",
    // "firmVersion", "regionID", "ipv4") and the printer data, each as soon
    // as it is known. A changed firmware version empties "baseMedia". The
    // failing query's result, or OK (also without an address).
    PIOErr GatherPrinterStaticInfo(Io&, PrinterInfo&, Spec&, const Params&, picojson::object& out);
    // Firmware version and, when the data has none, the region into the
    // printer data. Always OK.
    PIOErr GatherFirmVersion(Io&, PrinterInfo&, Spec&);
    // The firmware version text as sent into version. The send result, or
    // PrinterReply when the answer fits no form (version untouched).
    PIOErr GetFirmVersionString(Io&, Spec&, std::string& version);

    // -- Job information (VerrinSequenceJobInfo.cpp).
    // The printer's job records 9 down to 0; a dated record later than the
    // newest accounting record of the printer is stored (so a job is stored
    // once however often this runs). out["date"]: record 0's job date
    // ("%Y%m%d %H:%M:%S.000", local) when stored, "" when already known,
    // absent without a usable record 0. The send result (records stored
    // before stay), PrinterReply when record 0 has no date, else OK.
    PIOErr GatherJobInfo(Io&, PrinterInfo&, Spec&, const Params&, picojson::object& out);

    // -- Status sheet (VerrinSequenceStatusSheet.cpp).
    // Gathers every category of the status sheet of the printer's model
    // (StatusSheet::Create) into out: OK when at least one category was
    // gathered, PrinterReply when none was, PrinterNotSupported without any
    // exchange for a model that has no sheet. The input is not read.
    PIOErr GatherStatusSheet(Io&, const PrinterInfo&, Spec&, const Params&, picojson::object&);

private:
    // -- Frame.
    const Family& family_;
    bool mediaIdStorageReady_ = false;

    // -- Status update.
    // MakeStatusJson into status, then reply becomes the stored status.
    void StoreStatus(PrinterInfo&, const boost::shared_ptr<StatusReply>& reply,
                     picojson::object& status);
    void UpdateLongTermInfo(Io&, PrinterInfo&, Spec&, const StatusReply& old, StatusReply& reply,
                            bool& changed);

protected:
    // -- Status update steps, in the order UpdatePrinterStatus runs them,
    // and its hooks.
    // The status block into reply; false (reply a busy or offline copy of
    // old) when it cannot be read.
    bool ReadStatus(Io&, const StatusReply& old, StatusReply& reply);
    // The ink slot states of the models that report them: old's states,
    // replaced by the printer's when the query succeeds. The states are
    // the count byte's number of bytes after it (fewer when the reply form
    // holds fewer); a matched form without count or states is no states.
    virtual void GetInkSlotState(Io&, const PrinterInfo&, Spec&, const StatusReply& old,
                                 StatusReply& reply);
    // After a good read: the media record, and the current bank's cached
    // media parameters when the bank is not old's.
    void ApplyMediaRecord(const PrinterInfo&, const StatusReply& old, StatusReply& reply);
    // The error codes: the first "d0" bytes of "d", cut to what "d" holds.
    // The list stays empty when the query fails.
    void ReadErrorCodes(Io&, Spec&, StatusReply& reply);
    // Hook: the queries of a family whose reply holds more than the status
    // block, run whether the status read succeeded or not. None here.
    virtual void ReadExtraStatus(Io&, const PrinterInfo&, Spec&, const StatusReply& old,
                                 StatusReply& reply);
    // Times a cleaning across updates through "cleaningstart_timepoint".
    void UpdateCleaningProgress(PrinterInfo&, const StatusReply& old, StatusReply& reply);
    // old's aux cleaning value and long-term counters, and its mechanical
    // parameters while reply has none.
    static void CarryOver(const StatusReply& old, StatusReply& reply);
    // The log texts of a status query: sendError before a failed send's
    // code, a reply that fits no form as the family's update rules say.
    ExchangeTexts StatusQueryTexts(const char* sendError) const;

    // -- Status JSON members, for a family's MakeStatusJson or hook.
    // Hook: members of "printerInfo" beyond "PWEnabled". None here.
    virtual void AddPrinterInfoMembers(const StatusReply& reply, picojson::object& printerInfo);
    static picojson::array MakeCodeArray(const std::vector<int>& codes);
    static picojson::array MakeInkArray(const StatusReply& reply);
    static picojson::array MakeTankArray(const StatusReply& reply);
    static picojson::array MakeReplacementArray(const StatusReply& reply);
    static picojson::object MakeLevelObject(const LevelInfo& level, const picojson::value& name);
    // Empty without a heater; the state names are the heater rules'.
    static picojson::object MakeHeaterObject(const StatusReply& reply,
                                             const StatusRules::Heater& rules);
    // Null unless a cleaning value is set; the times only while cleaning.
    static picojson::value MakeCleaningValue(const StatusReply& reply, int statusCode);
    static picojson::value MakeNoticeCleaningValue(const NoticeCleaningInfo& notice);
    static picojson::object MakeInputPathObject(const StatusReply& reply);

protected:
    // -- Media.
    // The media tables of the printer's model.
    const MediaTables& Media(const PrinterInfo&) const;
    // The tables a bank read decodes by into tables, as the family's media
    // read rules say: those of the empty model name, or those of the model
    // the printer's device ID describes. A failure to read the device ID is
    // the result (logged), and the banks are then not read.
    PIOErr BankReadTables(Io&, const MediaTables*& tables);
    // The fewest change bytes a usable media list holds (a shorter one is
    // PrinterReply, nothing read or stored): the bank count when the
    // family's list holds every bank, else 1.
    std::size_t MediaListMinimum() const;

    // -- Maintenance, settings, printer and job information.
protected:
    // The parts of NozzleCheckParts() joined into one command.
    EscpCommand NozzleCheckJob(Spec&);
    // The nozzle-check job's parts; the common job is job name, paper path,
    // pattern, leave remote mode, reset, enter remote mode, end of job.
    virtual std::vector<NozzleCheckPart> NozzleCheckParts() const;

private:
    // -- Secured SNMP channel.
    // Made and destroyed with the sequence; no operation uses it yet. Its
    // destruction wipes whatever keys a login left.
    SnmpChannel snmpChannel_;
};

// -- Media.
// The cached bank media object of bank, or null when the media cache has
// none for it.
picojson::value GetBankMediaParam(const PrinterInfo& info, int bank);

// Pointers to the two shapes of operation, which the facade binds.
using SequenceOperation = PIOErr (VerrinSequence::*)(printerIO::PrinterIOFacade&,
                                                     const PrinterInfo&, ESCP::EscpCommandSpec&,
                                                     const picojson::object&);
using SequenceGatherOperation = PIOErr (VerrinSequence::*)(printerIO::PrinterIOFacade&,
                                                           PrinterInfo&, ESCP::EscpCommandSpec&,
                                                           const picojson::object&,
                                                           picojson::object&);

}  // namespace PrinterLib

#pragma once

#include <picojson.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "PrinterLib/CleaningState.h"
#include "PrinterLib/HeaterInfo.h"
#include "PrinterLib/IStatusReply.h"
#include "PrinterLib/InkInfo.h"
#include "PrinterLib/LevelInfo.h"
#include "PrinterLib/MediaRecord.h"
#include "PrinterLib/NoticeCleaningInfo.h"
#include "PrinterLib/StatusRules.h"

namespace PrinterLib {

// The status of one printer as the agent knows it: the body of the last
// status read with an index of its records and typed accessors, plus the
// values read by other commands that travel with it.
//
// Built and filled by the thread that runs the update, then published as a
// shared pointer to a const reply and never changed again. No const member
// writes anything (the warning codes are indexed with the body and the
// status text is derived on each call), so a published reply may be read
// from any number of threads.
//
// What differs between families is data: the StatusRules the reply is made
// with (ink counts and order, warning and error codes, tank and heater
// rules, media record length). A family whose reply carries values of its
// own derives from this class and overrides the decoders that read them and
// the two hooks that compare and copy them (FamilyValuesEqual,
// AssignFamilyValues).
//
// Every accessor stays within the bytes of its record: a record too short
// for what the accessor reads counts as missing.
class StatusReply : public IStatusReply {
public:
    // No body, read result Sequence, status text "Offline", no media bank,
    // the neutral rules.
    StatusReply();
    // The same, decoding by rules, which must outlive the reply and its
    // copies; the ink slot states are the rules' initial ones.
    explicit StatusReply(const StatusRules& rules);
    StatusReply(const StatusReply&) = default;
    StatusReply& operator=(const StatusReply&) = default;
    ~StatusReply() override = default;

    // The base forms, then the records are indexed again. A failed form
    // leaves the reply (and its index) as it was.
    bool SetReply(const uint8_t* bytes, int n, const int& readResult) override;
    bool SetReply(const IStatusReply& other, const int& readResult) override;
    bool SetReply(IStatusReply&& other, const int& readResult) override;

    // Offline when the read result is PrinterOffline or there is no record
    // 01h; otherwise its data byte 0.
    int GetStatusCode() const override;
    // Data byte 0 of record 02h; Offline without one.
    int GetErrorCode() const override;
    // The text of record 40h (up to a zero byte), else of record 1Fh;
    // PrinterReply when neither has data.
    PIOErr GetSerialNumber(std::string& out) const override;

    const StatusRules& Rules() const { return *rules_; }

    // Same status text, body, bank, error codes, cleaning state, media
    // record, mechanical parameters, ink slot states and family values.
    virtual bool Equals(const StatusReply& other) const;
    virtual bool Differs(const StatusReply& other) const;
    // Copies other's body (indexing it again), error codes, aux cleaning
    // value, mechanical parameters, ink slot states, family values and
    // status text. The cleaning elapsed seconds, long-term counters, media record values and
    // reception time stay this reply's own. False, with nothing else
    // copied, when the body cannot be copied.
    virtual bool Assign(const StatusReply& other, const int& readResult);
    // The same, taking over other's body and error codes and exchanging the
    // mechanical parameters; the ink slot states stay as they were.
    virtual bool Assign(StatusReply&& other, const int& readResult);
    // A copy of old standing for a printer that cannot be read (read result
    // PrinterOffline), with the status text that code stands for.
    virtual bool SetAsCopy(const StatusReply& old, int code);

    // -- Records (absent or too short: PrinterReply; no body: Sequence
    // where the accessor says so).
    // Sequence without a body; PrinterReply without an ink record, else
    // the ink record's data decoded by DecodeInkEntries.
    virtual PIOErr GetInkInfo(std::vector<InkInfo>& inks) const;
    // The number of ink entries in bytes laid out as record 0Fh's data: a
    // size byte s, then s bytes per entry. The size byte counts in length,
    // so the count is length / s and the last counted entry may end past
    // the bytes. 0 without bytes or for s = 0.
    static int InkEntryCount(const uint8_t* bytes, std::size_t length);
    // Printer unit position 1, bit 3.
    virtual bool IsPWEnabled() const;
    // PrinterReply (list emptied) without a record; PrinterReply (list
    // filled, no states) for a tank count the rules do not accept.
    virtual PIOErr GetTankInfo(std::vector<LevelInfo>& tanks) const;
    // The job name of record 19h; empty (and OK) for the placeholder name.
    // A record too short to reach the name (5 bytes) counts as missing.
    virtual PIOErr GetJobName(std::string& out) const;
    // Record 19h reaches the name and is not exactly the placeholder name.
    virtual bool HasJobName() const;
    // False for null text or no job name.
    virtual bool JobNameEquals(const char* text) const;
    // Seconds of record 0Ch; 0 without it.
    virtual int GetCleaningTime() const;
    // out 0, then Sequence without a body, BadArguments without record 0Eh.
    virtual PIOErr GetReplaceCartInfo(short& out) const;
    // Record 13h byte 0; -1 without it.
    virtual int GetCancelCode() const;
    // unit (0 cm, 1 ft, 2 count) and the remaining amount; both 0 on failure.
    // An amount of more than four bytes counts as unusable.
    virtual PIOErr GetPaperRemain(int& unit, int& remain) const;
    // Exactly one entry on success, empty on failure.
    virtual PIOErr GetReplacements(std::vector<LevelInfo>& parts) const;

    virtual const std::vector<int>& GetErrorCodes() const;
    virtual void SetErrorCodes(const std::vector<int>& codes);
    // The stored text; while that is "Offline" and the read result is OK,
    // the text the status code stands for.
    virtual std::string GetStatusText() const;
    virtual void SetStatusText(const std::string& text);
    // Sequence without a body.
    virtual PIOErr GetCleaningState(CleaningState& out) const;
    virtual void SetCleaningAux(int value);
    virtual int GetCleaningAux() const;
    virtual void SetCleaningElapsed(int seconds);
    virtual int GetCleaningElapsed() const;
    virtual const NoticeCleaningInfo& GetNoticeCleaningInfo() const;
    virtual void SetNoticeCleaningInfo(const NoticeCleaningInfo& info);
    virtual int TranslateStatusIndex(unsigned index) const;
    // "MediaName" of the mechanical parameters; empty when they have none.
    virtual const std::string& GetMediaName() const;
    // Exchanges the stored parameters with value.
    virtual void SetMechaParam(picojson::value& value);
    virtual const picojson::value& GetMechaParam() const;
    // No readable status while the text says "Operating" (a busy printer).
    virtual bool IsOfflineBusy() const;

    // Stores the eight values of record 3Fh (at least the rules' minimum of
    // data bytes); on failure they keep what they held.
    virtual PIOErr ParseMediaRecord();
    // Sequence without a body; otherwise the stored values.
    virtual PIOErr GetMediaRecord(MediaRecord& out) const;
    virtual int GetMediaWord1() const;
    virtual int GetMediaByte3() const;
    virtual int GetMediaByte4() const;
    virtual int GetMediaSizeUnit() const;
    virtual int GetMediaWidth() const;
    virtual int GetMediaWord8() const;
    // -1 until a media record is parsed.
    virtual int GetCurrentBank() const;
    virtual int GetMediaByte11() const;

    virtual const std::vector<int>& GetInkSlotStates() const;
    virtual void SetInkSlotStates(const std::vector<int>& states);
    // Bit `bit` of data byte position-1 of record 28h; false without it or
    // for a position outside the record. Throws zelko::implementation_error
    // for a bit outside 0 to 7.
    virtual bool GetPrinterUnitInfo(int position, int bit) const;
    // unit (0 Celsius) and one heater, its state by the rules' heater map;
    // PrinterReply (unit 0, heaters as they were) without a record of at
    // least 10 data bytes or when the rules have no heater.
    virtual PIOErr GetHeaterInfo(int& unit, std::vector<HeaterInfo>& heaters) const;

    // Every data byte of record 04h.
    const std::vector<int>& GetWarningCodes() const { return warningCodes_; }
    // home and full (both 0 on failure); PrinterReply without record 57h.
    PIOErr GetEventMark(int& home, int& full) const;
    // With error codes: exactly one, equal to code. Without: the error
    // record's code.
    bool IsErrorCode(int code) const;

protected:
    // Walks the body and indexes each record wholly inside it (the last
    // occurrence of an id wins); a record running past the end is dropped.
    virtual void ParseRecords();
    // The data bytes of the indexed record and their count, or null.
    const uint8_t* GetRecord(uint8_t id, int& len) const;
    // The data of the indexed record when it has at least `need` bytes.
    const uint8_t* GetRecordAtLeast(uint8_t id, int need, int& len) const;

    // -- Ink decoding, for a family that reads its inks elsewhere.
    // The ink list of bytes laid out as record 0Fh's data, by the rules.
    // PrinterReply, the list untouched, for an entry size of 0 or above the
    // rules' largest. Otherwise the list gets InkEntryCount entries, and
    // PrinterReply, the entries zero, when the last of them ends past the
    // bytes; PrinterReply, the entries without states, for a count not in
    // the rules' counts (their values as valuesOfRefusedCount says). The
    // inks stand in the rules' order, with the states of their remain
    // codes, warnings, error codes and ink slot states. Reads only the
    // length bytes at bytes.
    PIOErr DecodeInkEntries(const uint8_t* bytes, std::size_t length,
                            std::vector<InkInfo>& inks) const;
    // The list position of the ink record's entry j.
    int InkPosition(int entry) const;
    // Warning code lowWarningFirst + j marks entry j low.
    void MarkLowInks(std::vector<InkInfo>& inks) const;
    // "plain" and the state of each ink's remain code, "unlock" in the
    // rules' unlock error, "cleaning" for the rules' colour name.
    void MarkRemainStates(std::vector<InkInfo>& inks) const;
    // "standby" for each ink whose slot state is 0, when the rules say so.
    void MarkStandbyInks(std::vector<InkInfo>& inks) const;

    // -- Hooks of a family reply's own values (none here).
    // Part of Equals: true when other holds the same family values.
    virtual bool FamilyValuesEqual(const StatusReply& other) const;
    // Part of the copying Assign: takes other's family values.
    virtual void AssignFamilyValues(const StatusReply& other);

private:
    std::string DeriveStatusText() const;
    int HeaterState(int setting, int current, int flags) const;

    const StatusRules* rules_;
    // Offset of each record's id byte within the body, by id; -1 for none.
    std::array<int, 256> recordIndex_;
    MediaRecord media_;
    std::vector<int> errorCodes_;
    std::vector<int> warningCodes_;
    std::string statusText_;
    int cleaningAux_ = 0;
    int cleaningElapsed_ = 0;
    NoticeCleaningInfo noticeCleaningInfo_;
    picojson::value mechaParam_;
    std::vector<int> inkSlotStates_;
};

// The status texts the agent reports.
extern const std::string StatusTextOffline;
extern const std::string StatusTextError;
extern const std::string StatusTextPrinting;
extern const std::string StatusTextOperating;
extern const std::string StatusTextReady;
extern const std::string StatusTextUpdating;
extern const std::string StatusTextWarning;
extern const std::string StatusTextSleeping;

}  // namespace PrinterLib

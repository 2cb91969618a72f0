#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "escp/CatalogueMaker.h"
#include "escp/D4Define.h"
#include "escp/EscpDefine.h"
#include "escp/EscpPack.h"
#include "escp/EscpWire.h"
#include "escp/RemoteDefine.h"
#include "escp/ReplyDefine.h"

namespace ESCP {

// The base catalogue of printer commands, whose entries other families
// override. Each entry builds, on every call, a fresh pack: the request
// define with its fields at their initial values and the reply forms in the
// order they are tried (refusals before the answers they could be mistaken
// for). The caller owns the pack. The catalogue holds nothing but the bank
// count it was made with and may be used from any thread.
//
// It declares every entry any family has. The families derive from it and
// override the entries that differ, building their forms with the helpers
// below; an entry a family does not have throws (NoSuchCommand), and so do
// the base forms of the entries that only other families have.
//
// Some entries are also called by other names; each entry's comment gives
// them, so that a search for either name finds it.
class EscpCommandSpec {
public:
    // The catalogue of family: a new one when the model is one of the
    // family's model names or empty (exact comparison), else null without a
    // log line. When making it throws, logs "command spec create failed: "
    // and the model, and returns null.
    static std::unique_ptr<EscpCommandSpec> Create(const CatalogueMaker& family,
                                                   const std::string& model);

    EscpCommandSpec(const EscpCommandSpec&) = delete;
    EscpCommandSpec& operator=(const EscpCommandSpec&) = delete;
    virtual ~EscpCommandSpec() = default;

    virtual EscpPack<EscpDefine> InitializePrinter() const;
    virtual EscpPack<EscpDefine> EnterRemoteMode() const;
    virtual EscpPack<RemoteDefine> ExitRemoteMode() const;
    // Request fields: "nLnH" (filled by the build), "attribute field".
    // Also called SetJobAttribute.
    virtual EscpPack<RemoteDefine> JobAttribute() const;
    // Also called SelectPaperPath.
    virtual EscpPack<RemoteDefine> PaperPath() const;
    // Also called PrintNozzleCheck.
    virtual EscpPack<RemoteDefine> NozzleCheck() const;
    // Request field: "m1", the cleaning kind.
    // Also called CleanHead.
    virtual EscpPack<RemoteDefine> Cleaning() const;
    // Request field: "chr-str". Reply field: "reply-chr-str".
    // Also called QueryString.
    virtual EscpPack<RemoteDefine> Inquiry() const;
    // Reply fields: "nL", "nH", "d1-4", "d5-8", "d9-12".
    // Also called GetLongTermCounters.
    virtual EscpPack<D4Define> LongTermInfo() const;
    // Reply fields: "commands", "model", "Model Name", "cid", "rid", "dds".
    // Also called GetDeviceID.
    virtual EscpPack<D4Define> DeviceID() const;
    // Reply field: "firmwareversion".
    // Also called GetFirmwareVersion.
    virtual EscpPack<D4Define> FirmwareVersion() const;
    // Request field: "m3", the record index. Reply fields: "m3", "reply field".
    // Also called GetJobInfo.
    virtual EscpPack<D4Define> JobInfo() const;
    // Also called StartPreheat.
    virtual EscpPack<D4Define> Preheat() const;
    // Request fields: "m2", the bank; "parameterField".
    // Also called SetMediaParameters.
    virtual EscpPack<D4Define> WriteMediaParameter() const;
    // Request field: "m2". Reply fields: "mm1", "mm2", "mm3", "nL", "nH",
    // "replyField".
    // Also called GetMediaParameters.
    virtual EscpPack<D4Define> ReadMediaParameter() const;
    // Request fields: "m2", "n1-4", "n5-8".
    // Also called SetMediaFeedAdjustment.
    virtual EscpPack<D4Define> MediaFeedAdjustment() const;
    // Request fields: "m2", "backupDataField".
    // Also called SetMediaBackup.
    virtual EscpPack<D4Define> WriteMediaBackupData() const;
    // Request field: "m2". Reply fields: "mm2", "nL", "nH", "replyField".
    // Also called GetMediaBackup.
    virtual EscpPack<D4Define> ReadMediaBackupData() const;
    // Reply fields: "nL", "nH", "replyField" (one change byte per bank). Of
    // a catalogue made with a bank count, the answer counts exactly those
    // banks, any other count fits no form, and only "replyField" is read.
    // Also called GetMediaList.
    virtual EscpPack<D4Define> MediaInfo() const;
    // Request fields: "m1", "m2".
    virtual EscpPack<D4Define> SelectMedia() const;
    // Request field: "m2".
    // Also called InitializeMediaBank.
    virtual EscpPack<D4Define> InitializeMedia() const;
    // Reply fields: "d0" (the number of error codes), "d" (every byte after
    // it, the final ";" FF included).
    // Also called GetErrorDetails.
    virtual EscpPack<D4Define> ErrorInfo() const;
    // Request fields: "m1", "mL", "mH", "n1" to "n4". Reply fields: "m1",
    // "s1-4", "o1-4", "ndLndH" (the chunk's byte count), "d" (exactly that
    // many bytes).
    // Also called ReadPrinterInfoBlock.
    virtual EscpPack<D4Define> PrinterInfoBlock() const;
    // Request field: "m2". Reply fields: "m1", "m2", "ndLndH", "reply field";
    // of the refusal "m1m2".
    // Also called GetDefaultMediaParameters.
    virtual EscpPack<D4Define> DefaultMediaInfo() const;
    // Reply fields: "n0", "n1" (the number of ink slots), "reply field"
    // (exactly that many state bytes).
    // Also called GetInkSlotStates.
    virtual EscpPack<D4Define> InkSlotState() const;
    // Request field: "name" (60 bytes).
    // Also called SetFriendlyName.
    virtual EscpPack<D4Define> FriendlyName() const;
    // Request fields: "YYYY" (2 bytes), "MM", "DD", "hh", "mm", "ss".
    // Also called SetClock.
    virtual EscpPack<D4Define> ClockSetting() const;
    // Request field: "m2", the category. Reply fields: "m2", "nLnH",
    // "reply field".
    // Also called GetStatusSheetCategory.
    virtual EscpPack<D4Define> StatusSheetData() const;

    // Entries of other families; the base forms throw as NoSuchCommand.
    // Remote "SV", no reply.
    virtual EscpPack<RemoteDefine> RemoteSV() const;
    // A head cleaning with two more data bytes than Cleaning. Request field:
    // "m1", the cleaning kind.
    virtual EscpPack<RemoteDefine> CleanHeadExtended() const;
    // Copies a bank's media adjustment. Request fields: "m2", the bank copied
    // from; "m3", the bank copied to.
    virtual EscpPack<D4Define> CopyMediaAdjustment() const;
    // As DefaultMediaInfo, for a model whose parameter block has another size.
    virtual EscpPack<D4Define> GetDefaultMediaParametersK63() const;
    // Reply fields: "nL", "nH", "warningInformation".
    virtual EscpPack<D4Define> QueryWarningInformation() const;
    // Reply fields: "nL", "nH", "ink_cartridge_info".
    virtual EscpPack<D4Define> QueryInkCartridgeInfo() const;

protected:
    // A catalogue whose media list takes an answer of any bank count.
    EscpCommandSpec() = default;
    // A catalogue whose media list takes only an answer that counts banks,
    // the family's bank count. Throws zelko::implementation_error unless
    // banks is 1 to 65535.
    explicit EscpCommandSpec(int banks);

    // The body of an entry the family does not have: throws
    // zelko::implementation_error "Printer command not in this family" with
    // the entry's name as the function, for example
    //   EscpPack<D4Define> Preheat() const override { NoSuchCommand(__func__); }
    // REQUIRES: entry has static storage (a literal or __func__).
    [[noreturn]] static void NoSuchCommand(const char* entry);

    // "ex:OK" ";" FF: the command was accepted.
    static ReplyDefine OkReply();
    // "@BDC PS" CR LF "ex:NA" ";" FF, as six literal strings: refused.
    static ReplyDefine HeaderNaReply();
    // "ex:NA" ";" FF: refused.
    static ReplyDefine BareNaReply();
    // "@BDC PS" CR LF "ex:BUSY" ";" FF, the header as one literal string, so
    // that a reply cut inside the header is no busy answer: not done now.
    // The media writes know no busy answer; to them it fits no form.
    static ReplyDefine HeaderBusyReply();
    // "ex:BUSY" ";" FF: not done now.
    static ReplyDefine BareBusyReply();

    // The default media read: request field "m2"; reply fields "m1", "m2",
    // "ndLndH" and a "reply field" of block bytes (0: any length; a block two
    // bytes short takes the reply's end as its last two); of the refusal
    // "m1m2". A header refusal would fit the answer with "NA" as its data, so
    // the refusals are tried first.
    static EscpPack<D4Define> DefaultMediaForm(std::size_t block);
    // The parameter write closed by the media name item of nameSize bytes.
    // Request fields: "m2", "parameterField", "name" (zero-filled).
    static EscpPack<D4Define> NamedParameterWriteForm(std::size_t nameSize);
    // The head cleaning with the send options flags (Wire::SendOption).
    // Request field: "m1", the cleaning kind.
    static EscpPack<RemoteDefine> CleaningForm(std::uint64_t flags);
    // A head cleaning with two zero bytes after the kind. Request field: "m1".
    static EscpPack<RemoteDefine> ExtendedCleaningForm();
    // The printer information block read. Request fields: "m1", the section,
    // unless section is given, which is then sent in its place and cannot be
    // set; "mL", "mH", "n1" to "n4". The replies are PrinterInfoBlock's, in
    // the same order.
    static EscpPack<D4Define> PrinterInfoBlockForm(std::optional<unsigned char> section);

    // A form that starts with the reply header as the four elements
    // "@BDC" 20 "PS" CR LF, followed by the elements given (as for Init).
    template <typename... Args>
    static ReplyDefine HeaderReply(ReplyResult result, Args&&... args) {
        return ReplyDefine(result, Wire::Reply::kBdc, Wire::kSpace, Wire::Reply::kPs, Wire::kCrLf,
                           std::forward<Args>(args)...);
    }

private:
    // The parameter write without a media name.
    static EscpPack<D4Define> ParameterWriteForm();
    // The media list whose answer counts exactly banks; any other count fits
    // no form. Reply field: "replyField".
    static EscpPack<D4Define> FixedMediaListForm(std::uint16_t banks);

    // The bank count the media list's answer must give; 0: any.
    const std::uint16_t mediaListBanks_ = 0;
};

}  // namespace ESCP

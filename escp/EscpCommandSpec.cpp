/*
 * Builds the command forms of a printer catalogue: a method returns a new pack of one request and,
 * where an answer is expected, the reply forms it may take. Literals in a form are fixed bytes,
 * while named elements are fields set by the caller or filled from the reply. Reply forms are
 * tried in the order listed, so an answer loose enough to take a refusal has to stand behind the
 * refusals. Static helpers hold the shapes that several commands share, and the bank count given
 * at construction selects the media list form. Create is the way in from a model name.
 */
#include "escp/EscpCommandSpec.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "escp/FieldName.h"
#include "support/Logger.h"

namespace ESCP {

namespace {

using namespace Wire;
namespace Field = FieldName;
using Byte = EscpValueElementBase<unsigned char>;

// The first data byte of an "ex" command, and the function codes.
using namespace Extended;

// The texts are joined at compile time, so each prefix and result is matched as one literal. The
// two "00" prefixes differ: kVi00 ends in a colon, while kEx00 ends at the digits and its data
// follows directly.
constexpr auto kEx = D4::kExtended;
constexpr auto kExReply = Reply::Prefix(D4::kExtended);
constexpr auto kExOk = Join(kExReply, Reply::kOk);
constexpr auto kExNa = Join(kExReply, Reply::kNa);
constexpr auto kExBusy = Join(kExReply, Reply::kBusy);
constexpr auto kDigitsZero = MakeText("00");
constexpr auto kEx00 = Join(kExReply, kDigitsZero);
constexpr auto kEx00Na = Join(kEx00, Reply::kNa);
constexpr auto kViReply = Reply::Prefix(D4::kVersion);
constexpr auto kVi00 = Join(kViReply, kDigitsZero, kColon);
constexpr auto kVi00Na = Join(kVi00, Reply::kNa);
constexpr auto kViNa = Join(kViReply, Reply::kNa);
constexpr auto kJiReply = Reply::Prefix(D4::kJobInfo);
constexpr auto kJiNa = Join(kJiReply, Reply::kNa);
constexpr auto kTiReply = Reply::Prefix(D4::kTime);
constexpr auto kSsReply = Reply::Prefix(D4::kStatusSheet);
constexpr auto kDiNa = Join(Reply::Prefix(D4::kDeviceId), Reply::kNa);
constexpr auto kInquiryReply = Reply::Prefix(Remote::kInquiry);
constexpr auto kT = Reply::kTerminator;

// The two bytes after the command name count the bytes behind them, low byte first. Here 0x08 0x00
// covers kRead, three zeros, the function code, two zeros and the selector, eight in all. The
// other literal counts in these forms work the same way, so adding or removing a byte means
// changing the count too. Both media list forms send this request.
D4Define MediaListRequest() {
    return D4Define(0, kEx, 0x08, 0x00, kRead, 0x00, 0x00, 0x00, kMediaFunction, 0x00, 0x00,
                    kMediaListSelector);
}

}  // namespace

// The member is set before the range check, and the cast would turn 65536 into 0, the value by
// which MediaInfo chooses the variable form. The throw keeps such an object from coming into
// being, so a catalogue made here has 1 to 65535 banks.
EscpCommandSpec::EscpCommandSpec(int banks) : mediaListBanks_(static_cast<std::uint16_t>(banks)) {
    if (banks < 1 || banks > std::numeric_limits<std::uint16_t>::max()) {
        throw zelko::implementation_error("Media list bank count out of range", __func__, __LINE__);
    }
}

// Carries the "ex" prefix, as do the four builders after it, so it serves only "ex" commands;
// ClockSetting has to spell out its own replies.
ReplyDefine EscpCommandSpec::OkReply() { return ReplyDefine(ReplyResult::OK, kExOk, kT); }

// The refusal with the header lines in front. It does not fit a reply that starts directly at the
// "ex" prefix, which is why many commands list BareNaReply beside it.
ReplyDefine EscpCommandSpec::HeaderNaReply() {
    return ReplyDefine(ReplyResult::NA, Reply::kBdc, kBlank, Reply::kPs, kCrLf, kExNa, kT);
}

ReplyDefine EscpCommandSpec::BareNaReply() { return ReplyDefine(ReplyResult::NA, kExNa, kT); }

ReplyDefine EscpCommandSpec::HeaderBusyReply() {
    return ReplyDefine(ReplyResult::BUSY, Reply::kHeader, kExBusy, kT);
}

ReplyDefine EscpCommandSpec::BareBusyReply() { return ReplyDefine(ReplyResult::BUSY, kExBusy, kT); }

EscpPack<EscpDefine> EscpCommandSpec::InitializePrinter() const {
    return EscpPack<EscpDefine>(
        EscpDefine(SendOption::kEscp, kCr, kLf, kFf, kEsc, Escp::kInitialize));
}

// Still an EscpDefine, because remote mode is not entered yet; the exit, sent inside the mode, is
// a RemoteDefine.
EscpPack<EscpDefine> EscpCommandSpec::EnterRemoteMode() const {
    return EscpPack<EscpDefine>(EscpDefine(SendOption::kEscp, kEsc, Remote::kEnter,
                                           Remote::kEnterCount, 0x00, 0x00, Remote::kEnterKeyword));
}

EscpPack<RemoteDefine> EscpCommandSpec::ExitRemoteMode() const {
    return EscpPack<RemoteDefine>(RemoteDefine(0, kEsc, Remote::kExit, 0x00, 0x00));
}

// The attribute field has no fixed size, so an EscpLength stands where PaperPath and NozzleCheck
// have a literal count.
EscpPack<RemoteDefine> EscpCommandSpec::JobAttribute() const {
    return EscpPack<RemoteDefine>(RemoteDefine(0, Remote::kJobAttribute,
                                               EscpLength(Field::kNLnH, 2), 0x00, 0x00,
                                               EscpArray(Field::kAttributeField, 0)));
}

// The count 0x03 0x00 covers the three bytes 0x00 0x03 0x00 behind it.
EscpPack<RemoteDefine> EscpCommandSpec::PaperPath() const {
    return EscpPack<RemoteDefine>(
        RemoteDefine(0, Remote::kPaperPath, 0x03, 0x00, 0x00, 0x03, 0x00));
}

EscpPack<RemoteDefine> EscpCommandSpec::NozzleCheck() const {
    return EscpPack<RemoteDefine>(RemoteDefine(0, Remote::kNozzleCheck, 0x02, 0x00, 0x00, 0x00));
}

EscpPack<RemoteDefine> EscpCommandSpec::Cleaning() const { return CleaningForm(0); }

// Takes the send flags as a parameter, so the same bytes can be built with other send options;
// Cleaning passes none. The count of 2 covers the zero byte and kM1.
EscpPack<RemoteDefine> EscpCommandSpec::CleaningForm(std::uint64_t flags) {
    return EscpPack<RemoteDefine>(
        RemoteDefine(flags, Remote::kCleaning, 0x02, 0x00, 0x00, Byte(Field::kM1, 0)));
}

// The request text and the reply text are separate fields with different names. The reply text is
// variable-size and uncounted, so it ends at the terminator.
EscpPack<RemoteDefine> EscpCommandSpec::Inquiry() const {
    return EscpPack<RemoteDefine>(
        RemoteDefine(SendOption::kInquiry, Remote::kInquiry, EscpLength(Field::kNLnH, 2), 0x01,
                     EscpArray(Field::kChrStr, 0)),
        HeaderReply(ReplyResult::OK, kInquiryReply, EscpArray(Field::kReplyChrStr, 0), kT));
}

// The answer repeats the request's last byte, 0xC0, right behind the prefix. Its three groups of
// four bytes are fixed-size arrays, each behind its own literal 0x00, 0x01 or 0x02, so a data byte
// that equals one of these literals does not end a group early.
EscpPack<D4Define> EscpCommandSpec::LongTermInfo() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x06, 0x00, kRead, 0x00, 0x00, 0x00, kLongTermFunction, 0xC0),
        HeaderReply(ReplyResult::OK, kExReply, 0xC0, Byte(Field::kNL, 0), Byte(Field::kNH, 0), 0x00,
                    EscpArray(Field::kD1To4, 4), 0x01, EscpArray(Field::kD5To8, 4), 0x02,
                    EscpArray(Field::kD9To12, 4), kT),
        BareNaReply());
}

EscpPack<D4Define> EscpCommandSpec::DeviceID() const {
    using namespace DeviceId;
    // Each value is an uncounted array that ends at the semicolon literal behind it, so that
    // semicolon must stay a separate element after its array. The tags are literals in a set
    // order, and maker and class are literals too: an answer that differs in any of them does not
    // fit this form.
    return EscpPack<D4Define>(
        D4Define(0, D4::kDeviceId, 0x01, 0x00, 0x01),
        ReplyDefine(ReplyResult::OK, kHeaderTag, kBlank, kHeaderId, kCrLf,
                    Join(kManufacturer, kMaker, kSemicolon), kCommandSet,
                    EscpArray(Field::DeviceId::kCommands, 0), kSemicolon, kModel,
                    EscpArray(Field::DeviceId::kModel, 0), kSemicolon,
                    Join(kClass, kPrinterClass, kSemicolon), Join(kDescription, kMaker), kBlank,
                    EscpArray(Field::DeviceId::kModelName, 0), kSemicolon, kCompatibleId,
                    EscpArray(Field::DeviceId::kCompatibleId, 0), kSemicolon, kRegion,
                    EscpArray(Field::DeviceId::kRegion, 0), kSemicolon, kDds,
                    EscpArray(Field::DeviceId::kDds, 0), kSemicolon),
        ReplyDefine(ReplyResult::NA, kDiNa, kT));
}

// A refusal "vi:00:NA" would also fit the answers as version "NA", so every
// refusal, with the header and without, is tried first.
EscpPack<D4Define> EscpCommandSpec::FirmwareVersion() const {
    // The "vi:00:NA" refusal is listed with and without the header because the answer is accepted
    // both ways, and either kind of answer would take it.
    return EscpPack<D4Define>(
        D4Define(0, D4::kVersion, 0x01, 0x00, 0x00), HeaderReply(ReplyResult::NA, kVi00Na, kT),
        ReplyDefine(ReplyResult::NA, kVi00Na, kT), ReplyDefine(ReplyResult::NA, kViNa, kT),
        HeaderReply(ReplyResult::OK, kVi00, EscpArray(Field::kFirmwareVersion, 0), kT),
        ReplyDefine(ReplyResult::OK, kVi00, EscpArray(Field::kFirmwareVersion, 0), kT));
}

// The answer can stand first here: its literal 0x00 behind the prefix does not match the "N" of a
// refusal.
EscpPack<D4Define> EscpCommandSpec::JobInfo() const {
    return EscpPack<D4Define>(
        D4Define(0, D4::kJobInfo, 0x03, 0x00, 0x00, 0x00, Byte(Field::kM3, 0)),
        HeaderReply(ReplyResult::OK, kJiReply, 0x00, 0x00, Byte(Field::kM3, 0),
                    EscpArray(Field::kReplyField, 0), kT),
        HeaderReply(ReplyResult::NA, kJiReply, Reply::kNa, kT),
        ReplyDefine(ReplyResult::NA, kJiNa, kT));
}

EscpPack<D4Define> EscpCommandSpec::Preheat() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x06, 0x00, kWrite, 0x00, 0x00, 0x00, kPreheatFunction, 0x00), OkReply(),
        HeaderNaReply());
}

EscpPack<D4Define> EscpCommandSpec::WriteMediaParameter() const { return ParameterWriteForm(); }

// The parameter field is variable-size, hence the EscpLength in place of a literal count. It is
// the last element, and NamedParameterWriteForm relies on that to put its name item behind the
// parameters.
EscpPack<D4Define> EscpCommandSpec::ParameterWriteForm() {
    return EscpPack<D4Define>(
        D4Define(0, kEx, EscpLength(Field::kNLnH, 2), kWrite, 0x00, 0x00, 0x00, kMediaFunction,
                 0x00, Byte(Field::kM2, 0), 0x00, EscpArray(Field::kParameterField, 0)),
        OkReply(), HeaderNaReply(), BareNaReply());
}

// A header refusal would fit the answer with "NA" taken for two of its
// fields, so the refusals are tried first.
EscpPack<D4Define> EscpCommandSpec::ReadMediaParameter() const {
    // The field before the terminator is not tied to kNL and kNH by CountedBy, so it ends at the
    // terminator and not after a number of bytes.
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x08, 0x00, kRead, 0x00, 0x00, 0x00, kMediaFunction, 0x00,
                 Byte(Field::kM2, 0), 0x00),
        HeaderNaReply(), BareNaReply(),
        HeaderReply(ReplyResult::OK, kExReply, Byte(Field::kMm1, 0), Byte(Field::kMm2, 0),
                    Byte(Field::kMm3, 0), Byte(Field::kNL, 0), Byte(Field::kNH, 0),
                    EscpArray(Field::kMediaReplyField, 0), kT));
}

// Extends the general write by an item code, a length byte and the name, in this order. The length
// byte holds at most 255, so nameSize must not exceed that, and it must be above 0 because size 0
// makes the array variable-size. With nameSize 32 the byte is 0x20 and the name is cut or
// zero-filled to 32 bytes, so the two agree whatever name is set.
EscpPack<D4Define> EscpCommandSpec::NamedParameterWriteForm(std::size_t nameSize) {
    EscpPack<D4Define> pack = ParameterWriteForm();
    pack.GetRequest().Init(kMediaNameItem, static_cast<unsigned char>(nameSize),
                           EscpArray(Field::kName, nameSize));
    return pack;
}

// The count 0x10 is sixteen: eight bytes from kWrite to 0x11, then two arrays of four. The fixed
// sizes keep it true for any value set.
EscpPack<D4Define> EscpCommandSpec::MediaFeedAdjustment() const {
    return EscpPack<D4Define>(D4Define(0, kEx, 0x10, 0x00, kWrite, 0x00, 0x00, 0x00, kMediaFunction,
                                       0x00, Byte(Field::kM2, 0), 0x11, EscpArray(Field::kN1To4, 4),
                                       EscpArray(Field::kN5To8, 4)),
                              OkReply(), HeaderNaReply(), BareNaReply());
}

// Differs from ParameterWriteForm in the byte after kM2, 0x80 in place of 0x00, and in the name of
// the data field.
EscpPack<D4Define> EscpCommandSpec::WriteMediaBackupData() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, EscpLength(Field::kNLnH, 2), kWrite, 0x00, 0x00, 0x00, kMediaFunction,
                 0x00, Byte(Field::kM2, 0), 0x80, EscpArray(Field::kBackupDataField, 0)),
        OkReply(), HeaderNaReply(), BareNaReply());
}

// Unlike in ReadMediaParameter, the answer may be tried first: it needs a literal 0x00 behind the
// prefix, where a refusal has "N".
EscpPack<D4Define> EscpCommandSpec::ReadMediaBackupData() const {
    return EscpPack<D4Define>(D4Define(0, kEx, 0x08, 0x00, kRead, 0x00, 0x00, 0x00, kMediaFunction,
                                       0x00, Byte(Field::kM2, 0), 0x80),
                              HeaderReply(ReplyResult::OK, kExReply, 0x00, Byte(Field::kMm2, 0),
                                          0x80, Byte(Field::kNL, 0), Byte(Field::kNH, 0),
                                          EscpArray(Field::kMediaReplyField, 0), kT),
                              HeaderNaReply(), BareNaReply());
}

EscpPack<D4Define> EscpCommandSpec::MediaInfo() const {
    // 0 means that no bank count was given: the reply's two count bytes are then fields that take
    // any value. Otherwise they must equal the given number.
    if (mediaListBanks_ != 0) return FixedMediaListForm(mediaListBanks_);
    return EscpPack<D4Define>(
        MediaListRequest(),
        HeaderReply(ReplyResult::OK, kExReply, 0x00, 0x00, kMediaListSelector, Byte(Field::kNL, 0),
                    Byte(Field::kNH, 0), EscpArray(Field::kMediaReplyField, 0), kT),
        HeaderNaReply(), BareNaReply());
}

// The bank count is matched as two literals, low byte first: 300 banks (0x012C) are expected as
// 0x2C 0x01, and an answer with another count does not fit.
EscpPack<D4Define> EscpCommandSpec::FixedMediaListForm(std::uint16_t banks) {
    return EscpPack<D4Define>(MediaListRequest(),
                              HeaderReply(ReplyResult::OK, kExReply, 0x00, 0x00, kMediaListSelector,
                                          static_cast<unsigned char>(banks & 0xFF),
                                          static_cast<unsigned char>(banks >> 8),
                                          EscpArray(Field::kMediaReplyField, 0), kT),
                              HeaderNaReply(), BareNaReply());
}

// The count of 7 covers kWrite, three zeros, the function code, kM1 and kM2.
EscpPack<D4Define> EscpCommandSpec::SelectMedia() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x07, 0x00, kWrite, 0x00, 0x00, 0x00, kSelectMediaFunction,
                 Byte(Field::kM1, 0), Byte(Field::kM2, 0)),
        OkReply(), HeaderNaReply(), BareNaReply());
}

// Laid out as SelectMedia, but with a literal 0x00 where that has kM1, so only kM2 is left to set.
EscpPack<D4Define> EscpCommandSpec::InitializeMedia() const {
    return EscpPack<D4Define>(D4Define(0, kEx, 0x07, 0x00, kWrite, 0x00, 0x00, 0x00,
                                       kInitializeMediaFunction, 0x00, Byte(Field::kM2, 0)),
                              OkReply(), HeaderNaReply(), BareNaReply());
}

// The answer's last field takes every byte, so a refusal "ex:00NA" would fit
// it; the refusals are tried first.
EscpPack<D4Define> EscpCommandSpec::ErrorInfo() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x06, 0x00, kRead, 0x00, 0x00, 0x00, kErrorFunction, 0x00),
        HeaderReply(ReplyResult::NA, kEx00Na, kT), ReplyDefine(ReplyResult::NA, kEx00Na, kT),
        HeaderReply(ReplyResult::OK, kEx00, Byte(Field::kD0, 0), EscpArray(Field::kD, 0)));
}

EscpPack<D4Define> EscpCommandSpec::PrinterInfoBlock() const {
    return PrinterInfoBlockForm(std::nullopt);
}

// With a section its byte is a literal and the request has no kM1 field to set; without one the
// caller sets kM1. Either way it is one byte, so the count 0x0C holds: six bytes up to the
// section, then six fields.
EscpPack<D4Define> EscpCommandSpec::PrinterInfoBlockForm(std::optional<unsigned char> section) {
    D4Define request(0, kEx, 0x0C, 0x00, kRead, 0x00, 0x00, 0x00, kPrinterInfoFunction);
    if (section) {
        request.Init(*section);
    } else {
        request.Init(Byte(Field::kM1, 0));
    }
    request.Init(Byte(Field::kML, 0), Byte(Field::kMH, 0), Byte(Field::kN1, 0), Byte(Field::kN2, 0),
                 Byte(Field::kN3, 0), Byte(Field::kN4, 0));
    // The data is counted by kNdLndH, low byte first: 0x2C 0x01 makes it exactly 300 bytes. It may
    // therefore contain any byte value, and no terminator is expected behind it.
    return EscpPack<D4Define>(
        std::move(request),
        HeaderReply(ReplyResult::OK, kExReply, Byte(Field::kM1, 0), EscpArray(Field::kS1To4, 4),
                    EscpArray(Field::kO1To4, 4), EscpArray(Field::kNdLndH, 2), 0x3A,
                    EscpArray(Field::kD, EscpArray::CountedBy(Field::kNdLndH))),
        HeaderNaReply(), BareNaReply());
}

EscpPack<D4Define> EscpCommandSpec::DefaultMediaInfo() const { return DefaultMediaForm(0); }

// A block of 0 leaves the answer's data variable-size, ending at the terminator; any other value
// fixes its size. The refusals come first because a header refusal has four bytes before its "NA":
// the answer form would take those as kM1, kM2 and kNdLndH, and with block 0 the "NA" as two bytes
// of data.
EscpPack<D4Define> EscpCommandSpec::DefaultMediaForm(std::size_t block) {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x07, 0x00, kRead, 0x00, 0x00, 0x00, kPrinterInfoFunction,
                 kDefaultMediaSection, Byte(Field::kM2, 0)),
        HeaderReply(ReplyResult::NA, kExReply, EscpArray(Field::kM1M2, 4), Reply::kNa, kT),
        BareNaReply(),
        HeaderReply(ReplyResult::OK, kExReply, Byte(Field::kM1, 0), Byte(Field::kM2, 0),
                    EscpArray(Field::kNdLndH, 2), EscpArray(Field::kReplyField, block), kT));
}

// The header refusal would fit the answer with "N" and "A" as its two
// bytes, so it is expected too, and tried first.
EscpPack<D4Define> EscpCommandSpec::InkSlotState() const {
    // The data is counted by kN1 alone: a value of 6 there means six bytes, then the terminator.
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x05, 0x00, kRead, 0x00, 0x00, 0x00, kInkSlotFunction), HeaderNaReply(),
        BareNaReply(),
        HeaderReply(ReplyResult::OK, kExReply, Byte(Field::kN0, 0), Byte(Field::kN1, 0),
                    EscpArray(Field::kReplyField, EscpArray::CountedBy(Field::kN1)), kT));
}

// The count 0x43 is 67: six bytes up to 0x01, the name's 60 and the closing zero. A shorter name
// is filled with zeros and a longer one cut, so the count stays true, and the last byte keeps even
// a 60-byte name followed by a zero.
EscpPack<D4Define> EscpCommandSpec::FriendlyName() const {
    return EscpPack<D4Define>(
        D4Define(0, kEx, 0x43, 0x00, kWrite, 0x00, 0x00, 0x00, kFriendlyNameFunction, 0x01,
                 EscpArray(Field::kName, 60), 0x00),
        OkReply(), HeaderNaReply(), BareNaReply());
}

// The year takes two bytes and the other parts one each, which with the leading zero makes the
// count of 8. The replies are written out because the shared ones begin with the "ex" prefix.
EscpPack<D4Define> EscpCommandSpec::ClockSetting() const {
    return EscpPack<D4Define>(
        D4Define(0, D4::kTime, 0x08, 0x00, 0x00, EscpArray(Field::kYear, 2), Byte(Field::kMonth, 0),
                 Byte(Field::kDay, 0), Byte(Field::kHour, 0), Byte(Field::kMinute, 0),
                 Byte(Field::kSecond, 0)),
        ReplyDefine(ReplyResult::OK, Join(kTiReply, Reply::kOk), kT),
        ReplyDefine(ReplyResult::NA, Reply::kBdc, kBlank, Reply::kPs, kCrLf,
                    Join(kTiReply, Reply::kNa), kT),
        ReplyDefine(ReplyResult::NA, Join(kTiReply, Reply::kNa), kT),
        ReplyDefine(ReplyResult::BUSY, Join(kTiReply, Reply::kBusy), kT));
}

// The answer needs the header and the refusal is expected without it, so neither fits the other's
// text and their order does not matter.
EscpPack<D4Define> EscpCommandSpec::StatusSheetData() const {
    return EscpPack<D4Define>(
        D4Define(0, D4::kStatusSheet, 0x02, 0x00, 0x01, Byte(Field::kM2, 0)),
        HeaderReply(ReplyResult::OK, kSsReply, 0x01, Byte(Field::kM2, 0),
                    EscpLength(Field::kNLnH, 2), EscpArray(Field::kReplyField, 0), kT),
        ReplyDefine(ReplyResult::NA, Join(kSsReply, Reply::kNa), kT));
}

// Never returns, so the methods that call it need no return statement. The line it reports is the
// one here for every caller; entry, their own __func__, tells which command was asked for.
void EscpCommandSpec::NoSuchCommand(const char* entry) {
    throw zelko::implementation_error("Printer command not in this family", entry, __LINE__);
}

EscpPack<RemoteDefine> EscpCommandSpec::RemoteSV() const { NoSuchCommand(__func__); }

EscpPack<RemoteDefine> EscpCommandSpec::CleanHeadExtended() const { NoSuchCommand(__func__); }

// The same command name as CleaningForm with two more zero bytes behind kM1, so the count is 4 and
// not 2.
EscpPack<RemoteDefine> EscpCommandSpec::ExtendedCleaningForm() {
    return EscpPack<RemoteDefine>(
        RemoteDefine(0, Remote::kCleaning, 0x04, 0x00, 0x00, Byte(Field::kM1, 0), 0x00, 0x00));
}

EscpPack<D4Define> EscpCommandSpec::CopyMediaAdjustment() const { NoSuchCommand(__func__); }

EscpPack<D4Define> EscpCommandSpec::GetDefaultMediaParametersK63() const {
    NoSuchCommand(__func__);
}

EscpPack<D4Define> EscpCommandSpec::QueryWarningInformation() const { NoSuchCommand(__func__); }

EscpPack<D4Define> EscpCommandSpec::QueryInkCartridgeInfo() const { NoSuchCommand(__func__); }

// Null means either that the family does not serve the model or that making the catalogue threw;
// only the second is logged. AcceptsModel is called outside the try, so an exception from it
// reaches the caller.
std::unique_ptr<EscpCommandSpec> EscpCommandSpec::Create(const CatalogueMaker& family,
                                                         const std::string& model) {
    if (!family.AcceptsModel(model)) return nullptr;
    try {
        return family.NewCatalogue();
    } catch (...) {
        ZLOG("command spec create failed: ", model);
        return nullptr;
    }
}

}  // namespace ESCP

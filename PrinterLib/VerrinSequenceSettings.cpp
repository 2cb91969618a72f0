// Printer settings: clock, media feed, friendly name.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "PrinterLib/LittleEndian.h"
#include "PrinterLib/SequenceExchange.h"
#include "PrinterLib/Utf8Prefix.h"
#include "PrinterLib/VerrinSequence.h"
#include "messaging/JsonKeyConstants.h"

namespace PrinterLib {

namespace {

using ByteField = ESCP::EscpValueElementBase<unsigned char>;
using Bytes = std::vector<unsigned char>;

// Serves both as the width of the name field and as the limit the text is cut to; the two must
// stay equal.
constexpr std::size_t kFriendlyNameSize = 60;

// The clock's accepted years: what a printer's calendar can hold.
constexpr long long kFirstYear = 1970;
// Also keeps the year within the two bytes SetTime sends: 9999 is 0x270F.
constexpr long long kLastYear = 9999;
// The largest value that fits the single byte the bank is sent in.
constexpr long long kLastBank = 0xFF;
// Together with the upper limit this admits any value that a signed or an unsigned 32-bit field
// can hold. The two ranges share bit patterns: -1 and 4294967295 are sent as the same four bytes.
constexpr long long kLeastLength = INT32_MIN;
constexpr long long kGreatestLength = UINT32_MAX;

// The number under key truncated toward zero, when it is one and lies
// within [least, greatest].
std::optional<long long> WholeNumber(const picojson::object& in, const std::string& key,
                                     long long least, long long greatest) {
    const double* value = FindJsonNumber(in, key);
    if (value == nullptr || !std::isfinite(*value)) return std::nullopt;
    // The fraction goes before the range test, so with limits 0..59 a value of 59.9 gives 59 and
    // -0.5 gives 0, while 60 is refused.
    const double whole = std::trunc(*value);
    if (!(whole >= static_cast<double>(least) && whole <= static_cast<double>(greatest))) {
        return std::nullopt;
    }
    // The range test above keeps this cast defined; converting a double too large for long long
    // would not be.
    return static_cast<long long>(whole);
}

// Century years are leap only when divisible by 400: 2000 is, 2100 is not.
bool IsLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be within 1..12, because it indexes the table directly.
long long DaysInMonth(long long year, long long month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The cast wraps negative values modulo 2^32, so -2 becomes 0xFFFFFFFE and goes out as FE FF FF
// FF.
Bytes LittleEndian32(long long value) {
    Bytes bytes;
    AppendLittleEndian(bytes, static_cast<std::uint32_t>(value), 4);
    return bytes;
}

}  // namespace

// Fills the clock request field by field and sends it last, so a bad value in any field returns
// before the printer is touched.
PIOErr VerrinSequence::SetTime(Io& io, const PrinterInfo& info, Spec& spec, const Params& in) {
    // A busy printer is told before its parameters are looked at.
    if (!StoredStatusIsIdle(info)) return PIOErr::PrinterBusy;
    auto pack = spec.ClockSetting();
    auto& request = pack.GetRequest();

    // The year goes high byte first, 2024 as 07 E8, unlike the little-endian lengths in
    // SetMediaFeed.
    const auto year = WholeNumber(in, JsonKey::year, kFirstYear, kLastYear);
    if (!year) return PIOErr::BadArguments;
    request.SetObj<ESCP::EscpArray>(
        ESCP::EscpArray(FieldName::kYear, 2),
        Bytes{static_cast<unsigned char>(*year >> 8), static_cast<unsigned char>(*year)});
    const auto month = WholeNumber(in, JsonKey::month, 1, 12);
    if (!month) return PIOErr::BadArguments;
    request.SetObj<unsigned char>(ByteField(FieldName::kMonth, 0),
                                  static_cast<unsigned char>(*month));
    // The limit depends on year and month, so both must be validated first. For February it is 29
    // in 2024 and 28 in 2023, which refuses 29 February 2023.
    const auto day = WholeNumber(in, JsonKey::day, 1, DaysInMonth(*year, *month));
    if (!day) return PIOErr::BadArguments;
    request.SetObj<unsigned char>(ByteField(FieldName::kDay, 0), static_cast<unsigned char>(*day));
    const auto hour = WholeNumber(in, JsonKey::hour, 0, 23);
    if (!hour) return PIOErr::BadArguments;
    request.SetObj<unsigned char>(ByteField(FieldName::kHour, 0),
                                  static_cast<unsigned char>(*hour));
    const auto minute = WholeNumber(in, JsonKey::minute, 0, 59);
    if (!minute) return PIOErr::BadArguments;
    request.SetObj<unsigned char>(ByteField(FieldName::kMinute, 0),
                                  static_cast<unsigned char>(*minute));
    // A leap second, given as 60, is refused.
    const auto second = WholeNumber(in, JsonKey::second, 0, 59);
    if (!second) return PIOErr::BadArguments;
    request.SetObj<unsigned char>(ByteField(FieldName::kSecond, 0),
                                  static_cast<unsigned char>(*second));

    return ExchangeWrite(io, pack, SEQUENCE_SITE);
}

// Sends a bank number with two lengths, data and print, for the feed adjustment. Unlike SetTime it
// does not consult the stored status, so a busy printer is not refused here.
PIOErr VerrinSequence::SetMediaFeed(Io& io, const PrinterInfo&, Spec& spec, const Params& in) {
    auto pack = spec.MediaFeedAdjustment();
    auto& request = pack.GetRequest();
    const auto bank = WholeNumber(in, JsonKey::no, 0, kLastBank);
    if (!bank) return PIOErr::BadArguments;
    request.SetObj<unsigned char>(ByteField(FieldName::kM2, 0), static_cast<unsigned char>(*bank));
    const auto dataLength = WholeNumber(in, JsonKey::dataLength, kLeastLength, kGreatestLength);
    // Zero is tested after truncation, so 0.4 is refused as well, while negative lengths pass.
    if (!dataLength || *dataLength == 0) return PIOErr::BadArguments;
    request.SetObj<ESCP::EscpArray>(ESCP::EscpArray(FieldName::kN1To4, 4),
                                    LittleEndian32(*dataLength));
    // Held to the same limits as the data length; both must be present and nonzero or nothing is
    // sent.
    const auto printLength = WholeNumber(in, JsonKey::printLength, kLeastLength, kGreatestLength);
    if (!printLength || *printLength == 0) return PIOErr::BadArguments;
    request.SetObj<ESCP::EscpArray>(ESCP::EscpArray(FieldName::kN5To8, 4),
                                    LittleEndian32(*printLength));
    return ExchangeWrite(io, pack, SEQUENCE_SITE);
}

// Only an absent or non-text name is refused; an empty text is sent like any other.
PIOErr VerrinSequence::SetPrinterFriendlyName(Io& io, const PrinterInfo&, Spec& spec,
                                              const Params& in) {
    auto pack = spec.FriendlyName();
    const std::string* name = FindJsonString(in, JsonKey::friendlyName);
    if (name == nullptr) return PIOErr::BadArguments;
    // The limit counts bytes, not characters: 20 characters of three bytes each already fill the
    // field. A longer name is shortened instead of refused, and the caller is not told.
    pack.GetRequest().SetObj<ESCP::EscpArray>(ESCP::EscpArray(FieldName::kName, kFriendlyNameSize),
                                              Utf8Prefix(*name, kFriendlyNameSize));
    return ExchangeWrite(io, pack, SEQUENCE_SITE);
}

}  // namespace PrinterLib

#pragma once

// The names of the named fields of the catalogue's requests and replies.
// The catalogue builds its forms with them and the printer operations set
// and read the fields by them, so a typo cannot make the two sides differ.
// A name says nothing by itself: what a field carries is written at the
// catalogue entry that has it ("m1" is the cleaning kind of one command and
// the information section of another).
namespace ESCP::FieldName {

// Counts and lengths.
inline constexpr char kNLnH[] = "nLnH";      // a length field: the bytes after it
inline constexpr char kNdLndH[] = "ndLndH";  // a reply's data byte count
inline constexpr char kNL[] = "nL";          // a reply's count, low byte
inline constexpr char kNH[] = "nH";          // and high byte
inline constexpr char kN0[] = "n0";
inline constexpr char kD0[] = "d0";

// One-byte request parameters and their echoes in replies.
inline constexpr char kM1[] = "m1";
inline constexpr char kM2[] = "m2";
inline constexpr char kM3[] = "m3";
inline constexpr char kML[] = "mL";
inline constexpr char kMH[] = "mH";
inline constexpr char kN1[] = "n1";
inline constexpr char kN2[] = "n2";
inline constexpr char kN3[] = "n3";
inline constexpr char kN4[] = "n4";
inline constexpr char kMm1[] = "mm1";
inline constexpr char kMm2[] = "mm2";
inline constexpr char kMm3[] = "mm3";

// Four-byte numbers, least significant byte first.
inline constexpr char kN1To4[] = "n1-4";
inline constexpr char kN5To8[] = "n5-8";
inline constexpr char kS1To4[] = "s1-4";
inline constexpr char kO1To4[] = "o1-4";
inline constexpr char kD1To4[] = "d1-4";
inline constexpr char kD5To8[] = "d5-8";
inline constexpr char kD9To12[] = "d9-12";

// Byte strings of requests.
inline constexpr char kAttributeField[] = "attribute field";
inline constexpr char kParameterField[] = "parameterField";
inline constexpr char kBackupDataField[] = "backupDataField";
inline constexpr char kChrStr[] = "chr-str";
inline constexpr char kName[] = "name";

// Byte strings of replies. The media readings call their data
// "replyField", the other answers "reply field".
inline constexpr char kReplyField[] = "reply field";
inline constexpr char kMediaReplyField[] = "replyField";
inline constexpr char kReplyChrStr[] = "reply-chr-str";
inline constexpr char kD[] = "d";
inline constexpr char kM1M2[] = "m1m2";
inline constexpr char kFirmwareVersion[] = "firmwareversion";

// The clock: a two-byte year, then one byte each.
inline constexpr char kYear[] = "YYYY";
inline constexpr char kMonth[] = "MM";
inline constexpr char kDay[] = "DD";
inline constexpr char kHour[] = "hh";
inline constexpr char kMinute[] = "mm";
inline constexpr char kSecond[] = "ss";

// The values of the device ID.
namespace DeviceId {
inline constexpr char kCommands[] = "commands";
inline constexpr char kModel[] = "model";
inline constexpr char kModelName[] = "Model Name";
inline constexpr char kCompatibleId[] = "cid";
inline constexpr char kRegion[] = "rid";
inline constexpr char kDds[] = "dds";
}  // namespace DeviceId

// The printer's warning and ink cartridge information, as its queries
// answer them.
inline constexpr char kWarningInformation[] = "warningInformation";
inline constexpr char kInkCartridgeInfo[] = "ink_cartridge_info";

}  // namespace ESCP::FieldName

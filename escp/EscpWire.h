#pragma once

#include <cstddef>
#include <cstdint>

#include "support/MakerName.h"

// The printer's protocol texts and bytes, each defined once and the longer
// ones built from their parts, so that a typo cannot hide in a literal.
namespace ESCP::Wire {

// A NUL-terminated text made at compile time. Converts to const char*, so
// a define's builder takes it as a literal byte string.
template <std::size_t N>
struct Text {
    char chars[N + 1]{};

    constexpr operator const char*() const { return chars; }
    constexpr const char* c_str() const { return chars; }
    static constexpr std::size_t size() { return N; }
};

template <std::size_t N>
constexpr Text<N - 1> MakeText(const char (&text)[N]) {
    Text<N - 1> made{};
    for (std::size_t i = 0; i + 1 < N; ++i) made.chars[i] = text[i];
    return made;
}

template <std::size_t... N>
constexpr Text<(N + ... + 0)> Join(const Text<N>&... parts) {
    Text<(N + ... + 0)> joined{};
    std::size_t at = 0;
    auto append = [&joined, &at](const auto& part) {
        for (std::size_t i = 0; i < part.size(); ++i) joined.chars[at++] = part.chars[i];
    };
    (append(parts), ...);
    return joined;
}

inline constexpr unsigned char kEsc = 0x1B;
inline constexpr unsigned char kCr = 0x0D;
inline constexpr unsigned char kLf = 0x0A;
inline constexpr unsigned char kFf = 0x0C;
inline constexpr unsigned char kSpace = 0x20;
inline constexpr auto kBlank = MakeText(" ");
inline constexpr auto kCrLf = MakeText("\r\n");
inline constexpr auto kColon = MakeText(":");
inline constexpr auto kSemicolon = MakeText(";");

inline constexpr auto kMaker = MakeText(kMakerName);

// The send options a define carries to the I/O layer, in its command's
// flags.
namespace SendOption {
inline constexpr std::uint64_t kEscp = 0x01;     // plain ESC/P and remote mode's entry
inline constexpr std::uint64_t kInquiry = 0x10;  // the remote-mode inquiry
// A remote-mode block with this option goes through the SNMP command tunnel
// of a LAN printer instead of as a print job.
inline constexpr std::uint64_t kTunnel = 0x40;
}  // namespace SendOption

// Plain ESC/P: ESC @ initialises the printer.
namespace Escp {
inline constexpr unsigned char kInitialize = '@';
}  // namespace Escp

// Remote mode is entered by ESC "(R" 08 00 00 "REMOTE1" and left by
// ESC 00 00 00; between them travel two-letter commands, each followed by a
// 16-bit little-endian count of the bytes after it.
namespace Remote {
inline constexpr auto kEnter = MakeText("(R");
inline constexpr auto kEnterKeyword = MakeText("REMOTE1");
inline constexpr unsigned char kEnterCount = 0x08;  // the keyword and the 00 before it
inline constexpr unsigned char kExit = 0x00;

inline constexpr auto kJobAttribute = MakeText("JX");
inline constexpr auto kPaperPath = MakeText("PP");
inline constexpr auto kNozzleCheck = MakeText("NC");
inline constexpr auto kCleaning = MakeText("CH");
inline constexpr auto kInquiry = MakeText("??");
}  // namespace Remote

// Commands of the IEEE 1284.4 control channel.
namespace D4 {
inline constexpr auto kExtended = MakeText("ex");
inline constexpr auto kDeviceId = MakeText("di");
inline constexpr auto kVersion = MakeText("vi");
inline constexpr auto kJobInfo = MakeText("ji");
inline constexpr auto kTime = MakeText("ti");
inline constexpr auto kStatusSheet = MakeText("ss");
}  // namespace D4

// The "ex" commands: after the parameter count, a byte that says reading or
// changing, three zero bytes and the function code.
namespace Extended {
inline constexpr unsigned char kRead = 0x01;
inline constexpr unsigned char kWrite = 0x00;

inline constexpr unsigned char kLongTermFunction = 0x4A;
inline constexpr unsigned char kPreheatFunction = 0x39;
inline constexpr unsigned char kMediaFunction = 0x1B;
inline constexpr unsigned char kSelectMediaFunction = 0x1C;
inline constexpr unsigned char kInitializeMediaFunction = 0x1E;
inline constexpr unsigned char kErrorFunction = 0x40;
inline constexpr unsigned char kPrinterInfoFunction = 0x36;
inline constexpr unsigned char kInkSlotFunction = 0x47;
inline constexpr unsigned char kFriendlyNameFunction = 0x4B;

// After the media function's zero byte: the selector of the media list; of
// the printer information function, the section of the default media.
inline constexpr unsigned char kMediaListSelector = 0x5D;
inline constexpr unsigned char kDefaultMediaSection = 0x11;
// The printer information function's sections that a printer-information
// file copies: the main one, which every family has, and the second.
inline constexpr unsigned char kInformationSection = 0x10;
inline constexpr unsigned char kSecondInformationSection = 0x20;
// A parameter write that names its medium closes with this item, 60 bytes.
inline constexpr unsigned char kMediaNameItem = 0x23;
inline constexpr std::size_t kMediaNameSize = 60;
}  // namespace Extended

// Replies: "@BDC PS" CR LF heads an answer of the control channel,
// "@BDC ST2" CR LF a status block; a command code and ":" start the body,
// ";" FF ends it.
namespace Reply {
inline constexpr auto kBdc = MakeText("@BDC");
inline constexpr auto kPs = MakeText("PS");
inline constexpr auto kSt2 = MakeText("ST2");
inline constexpr auto kHeader = Join(kBdc, kBlank, kPs, kCrLf);
inline constexpr auto kStatusHeader = Join(kBdc, kBlank, kSt2, kCrLf);
inline constexpr auto kTerminator = MakeText(";\f");
inline constexpr auto kOk = MakeText("OK");
inline constexpr auto kNa = MakeText("NA");
inline constexpr auto kBusy = MakeText("BUSY");

// The body's start: the command code and ":", as "ex:".
template <std::size_t N>
constexpr auto Prefix(const Text<N>& command) {
    return Join(command, kColon);
}
}  // namespace Reply

// The IEEE 1284 device ID: "@ZJL ID" CR LF, then KEY:value; pairs.
namespace DeviceId {
inline constexpr auto kHeaderTag = MakeText("@ZJL");
inline constexpr auto kHeaderId = MakeText("ID");
inline constexpr auto kManufacturer = MakeText("MFG:");
inline constexpr auto kCommandSet = MakeText("CMD:");
inline constexpr auto kModel = MakeText("MDL:");
inline constexpr auto kClass = MakeText("CLS:");
inline constexpr auto kDescription = MakeText("DES:");
inline constexpr auto kCompatibleId = MakeText("CID:");
inline constexpr auto kRegion = MakeText("RID:");
inline constexpr auto kDds = MakeText("DDS:");
inline constexpr auto kPrinterClass = MakeText("PRINTER");
}  // namespace DeviceId

}  // namespace ESCP::Wire

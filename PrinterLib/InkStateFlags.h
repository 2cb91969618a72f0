#pragma once

#include <cstdint>

namespace PrinterLib {

// The state word of an ink, tank or replacement part. Each bit is reported
// as a boolean JSON member of the same name (see MakeInkStateObject).
struct InkStateFlags {
    enum Bit : std::uint64_t {
        Low = 0x001,
        End = 0x002,
        Unlock = 0x004,
        Unknown = 0x008,
        Error = 0x010,
        Cleaning = 0x020,
        Plain = 0x040,
        Low2 = 0x080,
        Standby = 0x100,
        Nongenuine = 0x200,
        Initializer = 0x400,
    };
    // Any of these makes the entry not "ok".
    static constexpr std::uint64_t kNotOkMask =
        End | Unlock | Unknown | Error | Nongenuine | Initializer;
    static constexpr int kBitCount = 11;

    constexpr InkStateFlags(std::uint64_t bits = 0) : word(bits) {}

    bool Has(Bit bit) const { return (word & bit) != 0; }
    void Set(Bit bit) { word |= bit; }
    void Clear(Bit bit) { word &= ~static_cast<std::uint64_t>(bit); }
    bool IsOk() const { return (word & kNotOkMask) == 0; }

    // The JSON member name of bit number i (0 to kBitCount-1).
    static const char* BitName(int i);

    std::uint64_t word;
};

}  // namespace PrinterLib

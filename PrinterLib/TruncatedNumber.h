#pragma once

#include <picojson.h>

#include <cmath>
#include <cstdint>

namespace PrinterLib {

// The low 32 bits (two's complement) of a request number truncated toward
// zero; a byte field takes & 0xFF of it. Exact for every finite double, so a
// huge or negative number never hits an out-of-range conversion.
// REQUIRES: std::isfinite(value).
inline std::uint32_t TruncatedLowBits(double value) {
    constexpr double kModulus = 4294967296.0;
    double low = std::fmod(std::trunc(value), kModulus);
    if (low < 0) low += kModulus;
    return static_cast<std::uint32_t>(low);
}

inline std::uint8_t TruncatedLowByte(double value) {
    return static_cast<std::uint8_t>(TruncatedLowBits(value) & 0xFF);
}

// Whether the value is a finite number, what the truncations require.
inline bool IsFiniteNumber(const picojson::value& value) {
    return value.is<double>() && std::isfinite(value.get<double>());
}

inline bool AllFiniteNumbers(const picojson::array& values) {
    for (const picojson::value& v : values) {
        if (!IsFiniteNumber(v)) return false;
    }
    return true;
}

}  // namespace PrinterLib

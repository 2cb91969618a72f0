#pragma once

// The model names of the K47 family, compared by exact, case-sensitive
// equality of the whole text.
inline constexpr char ModelNameK47[] = "ZELKO VT-K4700 Series";
inline constexpr char ModelNameK47H_FpFy[] = "ZELKO VT-K4700H Series FpFy";
inline constexpr char ModelNameK47H_LcLm[] = "ZELKO VT-K4700H Series LcLm";
inline constexpr char ModelNameK47H_OrV[] = "ZELKO VT-K4700H Series OrV";
inline constexpr char ModelNameD47[] = "ZELKO VT-D4700 Series";

#pragma once

// The model names of the K27 family, compared by exact, case-sensitive
// equality of the whole text.
inline constexpr char ModelNameK27[] = "ZELKO VT-K2700 Series";
inline constexpr char ModelNameK27H_FpFy[] = "ZELKO VT-K2700H Series FpFy";
inline constexpr char ModelNameK27H_LcLm[] = "ZELKO VT-K2700H Series LcLm";
inline constexpr char ModelNameK27H_OrVi[] = "ZELKO VT-K2700H Series OrVi";

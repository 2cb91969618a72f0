#pragma once

// The model names of the K58 family, compared by exact, case-sensitive
// equality of the whole text.
inline constexpr char ModelNameK58[] = "ZELKO VT-K58000 Series";
inline constexpr char ModelNameK63[] = "ZELKO VT-K63000 Series";

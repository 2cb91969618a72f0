#pragma once

// The model name of the H41 family, compared by exact, case-sensitive
// equality of the whole text.
inline constexpr char ModelNameH41[] = "ZELKO VT-H4100 Series";

#pragma once

#include <string>

// The model names of the K47 family, compared by exact, case-sensitive
// equality of the whole text.
inline const std::string ModelNameK47 = "ZELKO VT-K4700 Series";
inline const std::string ModelNameK47H_FpFy = "ZELKO VT-K4700H Series FpFy";
inline const std::string ModelNameK47H_LcLm = "ZELKO VT-K4700H Series LcLm";
inline const std::string ModelNameK47H_OrV = "ZELKO VT-K4700H Series OrV";
inline const std::string ModelNameD47 = "ZELKO VT-D4700 Series";

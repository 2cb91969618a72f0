#pragma once

#include <string>

// The model names of the K47 family, compared by exact, case-sensitive
// equality of the whole text.
inline const std::string ModelNameK47 = "ZELKO VT-K4700 Series";
inline const std::string ModelNameK47H_FpFy = "ZELKO VT-K4700H Series FpFy";
inline const std::string ModelNameK47H_LcLm = "ZELKO VT-K4700H Series LcLm";
inline const std::string ModelNameK47H_OrV = "ZELKO VT-K4700H Series OrV";
inline const std::string ModelNameD47 = "ZELKO VT-D4700 Series";

// True for the five names above and for the empty name (a printer whose
// model is not known yet gets the family's catalogue and sequence).
inline bool IsK47Model(const std::string& model) {
    return model.empty() || model == ModelNameK47 || model == ModelNameK47H_FpFy ||
           model == ModelNameK47H_LcLm || model == ModelNameK47H_OrV || model == ModelNameD47;
}

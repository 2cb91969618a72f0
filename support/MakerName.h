#pragma once

#include <string>

// The maker's name as its printers report it in their device ID and
// manufacturer field; every model name of the maker begins with it and one
// blank.
inline constexpr char kMakerName[] = "ZELKO";

// kMakerName and the blank after it, as a model name begins: "ZELKO ".
const std::string& MakerPrefix();

// True for kMakerName as it stands or with only its first letter a capital:
// the two spellings a printer's manufacturer field carries.
bool IsMakerName(const std::string& text);

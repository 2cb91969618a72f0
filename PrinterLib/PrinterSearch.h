#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "PrinterLib/SearchedPrinterInfo.h"
#include "support/String.h"

// The helpers of PrinterLibFacade::SearchDevices and CheckDevicesOnline.
namespace PrinterLib {

// Relative to the working directory; a missing file means no dummies.
constexpr const char* kDummyPrinterFile = "printers/dummy.dat";

// The eight comma-separated fields of one dummy-printer line: name, model,
// key, firmware version, address, free text, region id, connection. A line
// with fewer fields repeats its last field into the missing ones.
using DummyPrinterFields = std::array<std::string, 8>;

// False for a line that describes no printer: empty or a "#" comment.
bool ParseDummyPrinterLine(const std::string& line, DummyPrinterFields& fields);

// Appends the printers of the dummy-printer file, each with a facade made
// or found and bound to the line's key. A line whose name is empty or whose
// key is no safe printer key is logged and skipped.
void ReadDummyPrinters(std::vector<SearchedPrinterInfo>& out);

// The printer can be locked and its status block read. Never throws.
bool IsPrinterOnline(const zelko::String& id);

// Reported model name to model name, handed to the I/O layer per search.
std::unordered_map<std::string, std::string> MakeModelAliasTable();

}  // namespace PrinterLib

#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "printerio/PrinterVO.h"
#include "printerio/pelok/PIF_ERR.h"
#include "printerio/pelok/PIF_PRINTER.h"

namespace printerIO {

// The printer search's answers to the communication library: every found
// device is added to the found list and, when its model is supported,
// recorded in the printers table. The communication library serialises the
// calls (its search mutex), so the handler itself is not locked; the found
// list is read by the searching thread only after the end of the search.
class SearchResultHandler {
public:
    // modelDirectory: the directory whose subdirectories name the supported
    // models.
    explicit SearchResultHandler(std::string modelDirectory);

    // One found device, or null at the end of the search. 1 to go on, 0 to
    // stop: at the end, and when the printers table cannot be opened, read or
    // written (the transaction is then rolled back).
    int operator()(const _tagPIF_PRINTER_* record);

    bool Searching() const;
    // The printers found so far. REQUIRES: !Searching().
    std::vector<PrinterVO>& Found() { return found_; }

private:
    // 1 when the printer is stored (a new row, or its changed fields
    // written into its row, whose other columns stay), or needs no write; 0
    // on a database failure.
    int Store(const _tagPIF_PRINTER_& record, const std::string& id, const std::string& model);

    std::string modelDirectory_;
    mutable std::mutex mutex_;  // guards searching_ (the end-of-search hand-over)
    bool searching_ = true;
    std::vector<PrinterVO> found_;
};

// The search's error callback: logs the code; the search goes on (1).
int LogSearchError(PIF_ERR code);

// The found printer as the search hands it out: identity and model texts,
// connection type and address.
PrinterVO MakeFoundPrinter(const _tagPIF_PRINTER_& record);

// The supported models: "ZELKO " and the name, with every '_' turned into a
// space, of every subdirectory of modelDirectory except "Common", in the
// directory's order. False when the directory cannot be read.
bool ReadSupportedModels(const std::string& modelDirectory, std::vector<std::string>& models);

// "Model" under the working directory the process started in.
std::string DefaultModelDirectory();

}  // namespace printerIO

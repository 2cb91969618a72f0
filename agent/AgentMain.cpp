#include "agent/AgentMain.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <locale>
#include <string>

#include <boost/filesystem.hpp>

#include "support/DateTime.h"
#include "support/Logger.h"
#include "support/PrinterKey.h"
#include "support/String.h"
#include "support/WorkingPath.h"

namespace {

void OnSigPipe(int signal) { std::printf("Caught signal SIGPIPE %d\n", signal); }

bool IsExitWord(const std::string& line, const std::string& exitWord) {
    if (line.size() != exitWord.size()) return false;
    const std::locale locale;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (std::tolower(line[i], locale) != std::tolower(exitWord[i], locale)) return false;
    }
    return true;
}

// Opens today's log file in the printer's log directory.
void OpenTodaysLog(const zelko::String& printerName) {
    namespace fs = boost::filesystem;
    if (!IsSafePrinterKey(printerName, __func__)) return;
    const fs::path dir = fs::path(GetWorkingPath()) / "log" / printerName.ToPathString();
    boost::system::error_code ec;
    fs::create_directories(dir, ec);
    zelko::Logger::GetInstance().Open((dir / DateTime::Now().ToDateString('-')).string());
}

zelko::String DecodeArgument(const char* text) {
    try {
        return zelko::String::FromUrlEncoded(text);
    } catch (const std::exception&) {
        return zelko::String(text);
    }
}

}  // namespace

int AgentMain(int argc, char** argv) {
    std::signal(SIGPIPE, OnSigPipe);
    const std::string exitWord = "exit";
    if (argc < 3) {
        ZLOG("VerrinAgent needs printer name and attributes");
        return -1;
    }
    const zelko::String printerName = DecodeArgument(argv[1]);
    const int flags = static_cast<int>(std::strtoll(argv[2], nullptr, 10));
    const zelko::String identity = argc > 3 ? DecodeArgument(argv[3]) : printerName;

    OpenTodaysLog(printerName);
    ZLOG("VerrinAgent start");
    ZLOG("printer: ", printerName, " identity: ", identity, " flags: ", flags);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        if (IsExitWord(line, exitWord)) break;
        ZLOG("input: ", line);
    }

    ZLOG("VerrinAgent quiting...");
    ZLOG("VerrinAgent end");
    return 0;
}

#pragma once

#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/Logger.h"
#include "tests/common/Scratch.h"

namespace testutil {

// Points the process-wide logger at a fresh day file for one test and reads
// back its lines as (function, message).
class ScratchLog {
public:
    struct Line {
        std::string function;
        std::string message;
    };

    ScratchLog() : dir_(MakeScratchDirectory("verrin-files-log")) {
        zelko::Logger::GetInstance().Open((dir_ / "day").string());
    }
    // Reads the day file another process wrote into `dir` (its logger opened
    // on dir/day) and removes `dir` at the end; opens nothing itself.
    explicit ScratchLog(boost::filesystem::path dir) : dir_(std::move(dir)) {}
    ~ScratchLog() {
        boost::system::error_code ec;
        boost::filesystem::remove_all(dir_, ec);
    }
    ScratchLog(const ScratchLog&) = delete;
    ScratchLog& operator=(const ScratchLog&) = delete;

    std::string Text() const {
        std::ifstream in((dir_ / "day.log").string(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Each line is pid, date and time, function:line and message.
    std::vector<Line> Lines() const {
        std::vector<Line> lines;
        std::istringstream in(Text());
        std::string row;
        while (std::getline(in, row)) {
            const std::size_t a = row.find('\t');
            const std::size_t b = row.find('\t', a + 1);
            const std::size_t c = row.find('\t', b + 1);
            if (a == std::string::npos || b == std::string::npos || c == std::string::npos)
                continue;
            const std::string where = row.substr(b + 1, c - b - 1);
            lines.push_back({where.substr(0, where.rfind(':')), row.substr(c + 1)});
        }
        return lines;
    }

    bool Has(const std::string& function, const std::string& message) const {
        for (const Line& line : Lines()) {
            if (line.function == function && line.message == message) return true;
        }
        return false;
    }

    // Lines written under `function`.
    std::vector<std::string> MessagesOf(const std::string& function) const {
        std::vector<std::string> messages;
        for (const Line& line : Lines()) {
            if (line.function == function) messages.push_back(line.message);
        }
        return messages;
    }

private:
    boost::filesystem::path dir_;
};

}  // namespace testutil

#pragma once

#include <picojson.h>

#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace e2edriver {

// The line protocol of the end-to-end drivers (tests/e2e/line_driver.py is
// the other side): one command per input line, its words separated by
// blanks; one JSON object per answer line. run(words) gives the answer; an
// exception it throws is answered {"error": what}. Returns 0 at the end of
// the input.
template <typename Run>
int ServeLines(Run run) {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty()) continue;
        picojson::object out;
        try {
            out = run(words);
        } catch (const std::exception& e) {
            out = {{"error", picojson::value(std::string(e.what()))}};
        }
        std::cout << picojson::value(out).serialize() << std::endl;
    }
    return 0;
}

}  // namespace e2edriver

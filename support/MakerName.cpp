/*
 * Builds the model name prefix and the accepted maker spellings from kMakerName, once each.
 */
#include "support/MakerName.h"

const std::string& MakerPrefix() {
    static const std::string prefix = std::string(kMakerName) + " ";
    return prefix;
}

bool IsMakerName(const std::string& text) {
    // Lowers A to Z from index 1 on: "ZELKO" gives "Zelko", while "zelko" matches neither.
    static const std::string capitalised = [] {
        std::string name = kMakerName;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
        }
        return name;
    }();
    return text == kMakerName || text == capitalised;
}

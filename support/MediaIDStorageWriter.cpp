#include "support/MediaIDStorageWriter.h"

#include <sstream>

#include "support/FileLibraryManager.h"
#include "support/Logger.h"

namespace {

// "0" followed by lastIndex times ",0".
std::vector<char> DefaultText(std::size_t count) {
    std::string text = "0";
    for (std::size_t i = 1; i < count; ++i) text += ",0";
    return std::vector<char>(text.begin(), text.end());
}

// Every ID followed by ",".
std::string StoredText(const std::vector<std::uint32_t>& ids) {
    std::string text;
    for (std::uint32_t id : ids) text += std::to_string(id) + ",";
    return text;
}

}  // namespace

MediaIDStorageWriter::MediaIDStorageWriter(const zelko::String& name, int lastIndex)
    : MediaIDStorageReader(name), lastIndex(lastIndex) {}

MediaIDStorageWriter::~MediaIDStorageWriter() {
    try {
        Save();
    } catch (...) {
    }
}

std::size_t MediaIDStorageWriter::ListSize() const {
    return lastIndex < 0 ? 0 : static_cast<std::size_t>(lastIndex) + 1;
}

bool MediaIDStorageWriter::Init() {
    usable = false;
    if (MediaIDStorageReader::Init()) {
        currentIDs = loadedIDs;
    } else {
        if (!locked || unparsable) return false;
        // Held lock, no readable entry: this printer has no list yet.
        const std::vector<char> text = DefaultText(ListSize());
        if (FileLibraryManager().SetFile(kCategory, name, text, nullptr).empty()) return false;
    }
    loadedIDs.resize(ListSize(), 0);
    currentIDs.resize(ListSize(), 0);
    usable = true;
    return true;
}

std::vector<std::uint32_t>& MediaIDStorageWriter::GetMediaIDs() {
    Init();
    return currentIDs;
}

bool MediaIDStorageWriter::Save() {
    if (currentIDs == loadedIDs) return true;
    if (!usable) return false;  // no list of ours to replace the stored one with
    const std::string text = StoredText(currentIDs);
    std::istringstream stream(text);
    if (FileLibraryManager().SetFile(kCategory, name, &stream, nullptr).empty()) return false;
    ZLOG("Write: ", name, " Media: ", text);
    return true;
}

#pragma once

#include <cstdint>
#include <vector>

#include "support/MediaIDStorageReader.h"

// The store as the printer operations use it: construct with the printer
// key and the highest index, call GetMediaIDs once, check the list's size
// before indexing it (empty: the store is not usable), change elements in
// place and let the writer go. A printer without a list gets lastIndex + 1
// zeros. The destructor writes the list back, still under the lock, when it
// differs from what was loaded.
class MediaIDStorageWriter : public MediaIDStorageReader {
public:
    // Touches nothing on disk.
    MediaIDStorageWriter(const zelko::String& name, int lastIndex);

    // As the reader's, and creates the default list when the lock is held
    // but the entry is missing or unreadable. On success both lists hold
    // lastIndex + 1 IDs (padded with 0, or cut).
    bool Init() override;
    // Saves, then releases the lock.
    ~MediaIDStorageWriter() override;
    // Writes the working copy when it differs from the loaded list; false
    // only when a needed write failed or the list was never usable.
    virtual bool Save();

    // Runs Init and returns the working copy. A later call copies the
    // loaded list over it again, discarding changes made in between.
    std::vector<std::uint32_t>& GetMediaIDs();

protected:
    int lastIndex;
    std::vector<std::uint32_t> currentIDs;

private:
    std::size_t ListSize() const;
    bool usable = false;  // the last Init succeeded
};

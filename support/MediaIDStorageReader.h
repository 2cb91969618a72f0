#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ProcessFileLock.h"
#include "support/String.h"

// One printer's numbered list of media IDs, kept across runs in the file
// library (category "MediaIDManager", the printer key as entry name). The
// lock file temp/MediaIDManager/<key>_Lock keeps two processes from using
// one printer's list at once: the first Init takes the lock and the object
// holds it until it is destroyed. Within one process the lock excludes
// nothing; an object is used by one thread.
//
// A key that is not one safe path component is refused. A stored list
// that does not parse, or that is larger than any list the store writes
// (64 KiB), is left as it is and reported as "not usable" (an empty list);
// it is never replaced by a shorter one.
class MediaIDStorageReader {
public:
    static const zelko::String kCategory;  // "MediaIDManager"

    // Touches nothing on disk.
    explicit MediaIDStorageReader(const zelko::String& name);
    MediaIDStorageReader(const MediaIDStorageReader&) = delete;
    MediaIDStorageReader& operator=(const MediaIDStorageReader&) = delete;

    // Takes the lock (waiting 4 to 5 s for another process) and loads the
    // list. True when the list is loaded; at once when it already is. False
    // when the key is refused, the lock was not had, the stored entry is
    // missing or unreadable (the lock is then kept), or its text does not
    // parse.
    virtual bool Init();
    // Closes the lock file, which ends the lock.
    virtual ~MediaIDStorageReader();

    // Runs Init and returns the loaded list, empty when it is not usable.
    const std::vector<std::uint32_t>& GetMediaIDs();

    // The IDs of a stored text: pieces cut at ",", each read as std::stoul
    // does in base 10, keeping the low 32 bits. Throws std::invalid_argument
    // for a piece without digits and std::out_of_range beyond 64 bits.
    static std::vector<std::uint32_t> ParseIDs(const std::string& text);

protected:
    zelko::String name;
    std::vector<std::uint32_t> loadedIDs;
    zelko::ProcessFileLock lock;
    bool locked = false;
    // The stored text is there but could not be used: it must not be
    // overwritten.
    bool unparsable = false;
};

#pragma once

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "support/FileDescriptor.h"
#include "support/InputFileStream.h"
#include "support/String.h"

// A file store under the working directory keyed by category and name:
// library / category / name is the entry directory, holding one data file
// and one timestamp file "<t>.timestamp" that contains t. A write never
// edits an entry in place: the new content is moved into a fresh entry
// directory and the old one, kept aside in temp, is deleted only then (or
// moved back when the replacement fails before that).
//
// The class has no state; any instance serves. It takes no locks: callers
// serialise the writers of one entry (the media-ID store does so between
// processes). Keys, extensions and timestamps are converted with
// String::ToPathString, whose std::range_error reaches the caller.
// A null timestamp means "none given": the entry may always be replaced and
// the timestamp file is named by the local time now. A caller's timestamp
// shorter than 14 characters is padded with "0" on the right.
// Functions that give a path give an empty one on failure; failures are
// logged where they are caught.
//
// The library and temp directories can be written by every user: every
// directory below the working directory is reached through descriptors
// (zelko::Directory) with no link followed at any component, and every file
// is made, opened, listed, moved and removed relative to its directory's
// descriptor. A link in place of a directory is that directory's failure.
class FileLibraryManager {
public:
    FileLibraryManager() = default;
    virtual ~FileLibraryManager() = default;

    // Makes the library root when it is missing.
    void Init();

    // dir = library / category / name. With create, also makes it (rwx for
    // all added); false (dir unchanged) when that fails.
    bool CreateDirPath(const zelko::String& category, const zelko::String& name,
                       boost::filesystem::path& dir, bool create);

    // Opens a regular file for reading, in text mode for the extensions
    // ".xml" ".cpb" ".json" ".txt" ".ini" ".plist", otherwise binary; a link
    // is not followed (at the last component the stream then fails). size,
    // when not null, receives the file's size. A missing file or one that is
    // not regular gives a closed good stream and leaves size untouched.
    zelko::InputFileStream OpenFile(const boost::filesystem::path& file, std::uintmax_t* size);
    // The file fileName of an entry.
    zelko::InputFileStream OpenFile(const zelko::String& category, const zelko::String& name,
                                    const zelko::String& fileName, std::uintmax_t* size);
    // The file GetFilePath picks in dir; fileName, when not null, receives
    // its file name.
    zelko::InputFileStream OpenFile(const boost::filesystem::path& dir,
                                    const zelko::String& extension, std::uintmax_t* size,
                                    zelko::String* fileName);
    zelko::InputFileStream OpenFile(const zelko::String& dir, const zelko::String& extension,
                                    std::uintmax_t* size, zelko::String* fileName);
    zelko::InputFileStream OpenFile(const zelko::String& category, const zelko::String& name,
                                    const zelko::String& extension, std::uintmax_t* size,
                                    zelko::String* fileName);

    // The first entry of dir (listing order) whose extension is `extension`
    // (any kind of entry); with an empty extension the first regular file
    // that is not a timestamp file. Empty when none, or dir is unreadable.
    boost::filesystem::path GetFilePath(const boost::filesystem::path& dir,
                                        const zelko::String& extension);
    bool GetFilePath(const zelko::String& category, const zelko::String& name,
                     const zelko::String& extension, boost::filesystem::path& file);

    // Reads the file GetFilePath picks in the entry, byte for byte. False
    // (content untouched) when there is none or it cannot be opened. A file
    // larger than `limit` bytes is not read: std::length_error, content
    // untouched.
    bool GetFile(const zelko::String& category, const zelko::String& name,
                 const zelko::String& extension, std::string& content, zelko::String* fileName,
                 std::uintmax_t limit = UINTMAX_MAX);

    // Moves source (a file or a directory) into place as the entry
    // directory dest and writes its timestamp file. A newer entry (by
    // CanReplace) is kept unless force. A source already directly in dest
    // only gets a new timestamp file. Returns dest, or empty.
    // A store that fails after its move but before the moved data has its
    // rights gives back the source (only what it moved: anything another
    // user put in its place goes to temp) and puts the old entry back.
    // Once the rights are added, the old entry is removed and then the
    // timestamp file is written: a failure there keeps the new data in
    // dest, and still returns empty.
    boost::filesystem::path RenameFile(const boost::filesystem::path& dest,
                                       const boost::filesystem::path& source,
                                       const zelko::String* timestamp, bool force);

    // Stores source (a file or directory) as the entry: moved, or with copy
    // a copy of it. Returns the entry directory, or empty.
    boost::filesystem::path SetFile(const zelko::String& category, const zelko::String& name,
                                    const boost::filesystem::path& source, bool copy,
                                    const zelko::String* timestamp, bool force);
    // Stores the bytes as the entry's data file (a fresh random name).
    // Returns empty, leaving the entry as it was, when the bytes could not
    // all be written.
    boost::filesystem::path SetFile(const zelko::String& category, const zelko::String& name,
                                    const std::vector<char>& data, const zelko::String* timestamp);
    // The same with what remains to be read from stream; a null stream gives
    // empty and touches nothing.
    boost::filesystem::path SetFile(const zelko::String& category, const zelko::String& name,
                                    std::istream* stream, const zelko::String* timestamp);

    // Deletes an entry; a missing one is no error.
    void RemoveFile(const zelko::String& category, const zelko::String& name);
    // Deletes the working temp directory with all it holds; it is not made
    // again in this process. Failed deletions are ignored.
    void ClearTemp();

    // Replaces dir's timestamp file. Throws on failure.
    void WriteTimestamp(const boost::filesystem::path& dir, const zelko::String* timestamp);
    // False when dir's timestamp file names a later time than timestamp.
    // Throws when dir cannot be listed.
    bool CanReplace(const boost::filesystem::path& dir, const zelko::String* timestamp);

private:
    using ContentWriter = std::function<void(const zelko::FileDescriptor&, const std::string&)>;

    // Writes a temporary file with `write` and stores it with the path form
    // of SetFile; the temporary file is gone on every exit. Throws.
    boost::filesystem::path StoreTemporary(const zelko::String& category, const zelko::String& name,
                                           const ContentWriter& write,
                                           const zelko::String* timestamp);
};

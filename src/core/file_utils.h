#pragma once
// File-system helpers shared by the program and the verification engine.
// Nothing here throws: every failure comes back as a result.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The platform's open file, which readToEnd reads from; the units that call
// readToEnd include file_map.h themselves.
namespace platform {
class InputFile;
class ReadWait;
struct FileFailure;
}

// Kind of the selected file, chosen from its extension.
enum class FileIcon : int32_t {
    Unknown = 0,
    Video = 1,
    Audio = 2,
    Image = 3,
    Document = 4,
};

// Snapshot of the selected file taken when it was chosen; never refreshed.
// Invariant: when valid is false, size is 0 and modified is empty.
struct FileMetadata {
    std::string name;
    std::string path;
    uint64_t size = 0;
    std::string modified;  // local time, "%Y-%m-%d %H:%M:%S"
    bool valid = false;
};

namespace FileUtils {

// True when the path names an existing regular file (symbolic links followed).
// Any query that fails counts as "no".
bool isRegularFile(const std::string& path);

// Reads the whole file into bytes. True exactly when bytes then holds the
// file's entire content, at most maxBytes of it; on any failure bytes is left
// untouched. Only a regular file is read (see platform::InputFile::open). A
// file whose size is over maxBytes is refused before anything is allocated
// for it, and one that holds more than it reports is read to its end but no
// further than maxBytes. With wait, a stalled open or read gives turns and
// can be given up, as InputFile's.
// When why is given, a failure puts there why, in the words the program
// shows after the path ("No such file", "Larger than 1.00 MiB").
bool readFile(const std::string& path, std::vector<unsigned char>& bytes,
              uint64_t maxBytes = UINT64_MAX, std::string* why = nullptr, platform::ReadWait* wait = nullptr);

// Why readFileWithin gave no content.
enum class ReadResult {
    Done,
    Failed,    // no regular file, or a read that failed, was given up or brought more than maxBytes
    TooLarge,  // the file's size is over maxBytes: refused before any byte was read
};

// readFile, telling a file too large from one that could not be read, for
// the callers that say which it was.
ReadResult readFileWithin(const std::string& path, std::vector<unsigned char>& bytes, uint64_t maxBytes,
                          std::string* why = nullptr, platform::ReadWait* wait = nullptr);
// The same for a file already open, from its current position.
ReadResult readOpenFile(platform::InputFile& file, std::vector<unsigned char>& bytes, uint64_t maxBytes,
                        std::string* why = nullptr, platform::ReadWait* wait = nullptr);

// Reads an open file from its current position to the end. False on a read
// error, a read that wait gave up (see InputFile::readPiece), or as soon as
// more than maxBytes have arrived; bytes is then untouched.
bool readToEnd(platform::InputFile& file, uint64_t maxBytes, std::vector<unsigned char>& bytes,
               platform::ReadWait* wait = nullptr);

// Why a file could not be opened or read, in the program's words: "No such
// file", "Permission denied", "Is a folder", or the system's own.
std::string faultText(const platform::FileFailure& failure);

// Why path cannot be opened as a file to read, or "" when it can.
std::string whyUnreadable(const std::string& path);

// A path as the person gave it, for naming it in a message: without the
// whitespace around it.
std::string asGiven(const std::string& path);

// A path as a person types it: read as given when it names something;
// otherwise without the whitespace around it, and with a leading "~" (alone
// or before a separator) read as the home folder, as a shell reads it.
std::string resolveTypedPath(const std::string& text);

// A size as people read it: bytes below 1 KiB ("2 bytes"), else the largest
// binary unit it reaches with three significant digits, cut rather than
// rounded so that it never claims more than the file holds ("5.00 GiB",
// "1023 KiB"). Binary units on every platform, the ones the program's own
// limits are given in.
std::string sizeText(uint64_t bytes);
// The exact count with its thousands separated: "5,368,709,120 bytes".
std::string exactBytesText(uint64_t bytes);

}  // namespace FileUtils

// Icon kind from the extension of the path's final component (ASCII case
// folded). Pure: the file system is not consulted.
FileIcon getFileIconForPath(const std::string& path);

// Final component of a path; empty when the path ends in a separator.
std::string fileNameOfPath(const std::string& path);

// Name, path, and (for an existing regular file) size and local last-write
// time of a path; the time is left empty when it cannot be shown. Never
// throws; the result keeps the FileMetadata invariant.
FileMetadata readFileMetadata(const std::string& path);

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
bool readFile(const std::string& path, std::vector<unsigned char>& bytes,
              uint64_t maxBytes = UINT64_MAX, platform::ReadWait* wait = nullptr);

// Reads an open file from its current position to the end. False on a read
// error, a read that wait gave up (see InputFile::readPiece), or as soon as
// more than maxBytes have arrived; bytes is then untouched.
bool readToEnd(platform::InputFile& file, uint64_t maxBytes, std::vector<unsigned char>& bytes,
               platform::ReadWait* wait = nullptr);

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

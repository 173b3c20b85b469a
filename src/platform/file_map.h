#pragma once
// The verification engine's access to the operating system: a file read in
// pieces, a read-only view of a whole file, and the guard around a check that
// reads such a view. One unit per platform implements it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// One state of an open file: its size and the times of its last change of
// content and of its metadata, as finely as the system keeps them. The same
// state before the first byte is read and after the last means that the bytes
// read belong to one version of the file, not to a mix of several.
struct FileState {
    uint64_t size = 0;
    int64_t modifiedSeconds = 0, modifiedFraction = 0;
    int64_t changedSeconds = 0, changedFraction = 0;

    bool operator==(const FileState& other) const {
        return size == other.size && modifiedSeconds == other.modifiedSeconds &&
               modifiedFraction == other.modifiedFraction && changedSeconds == other.changedSeconds &&
               changedFraction == other.changedFraction;
    }
    bool operator!=(const FileState& other) const { return !(*this == other); }
};

// Why a file could not be opened or read, in the kinds the program tells
// apart, with the system's own words for any other.
enum class FileFault {
    None,
    NoSuchFile,
    PermissionDenied,
    IsFolder,
    NotAFile,   // a FIFO, a device, a socket; on Windows a device name
    WouldWait,  // a read that would have had to wait
    Replaced,   // another file stood under the name when it was opened
    Other,
};
struct FileFailure {
    FileFault fault = FileFault::None;
    std::string systemText;  // for Other: what the system said ("Input/output error")
};

// The platform's means of interrupting a read that waits.
class StallTimer;

// Given a turn while a read waits: see InputFile::readPiece. What the
// platform needs for that is set up at the first read given this wait and
// kept until it ends, so that a check sets it up once, not for every piece.
class ReadWait {
public:
    // False gives the read up.
    virtual bool stillWanted() = 0;

    ReadWait(const ReadWait&) = delete;
    ReadWait& operator=(const ReadWait&) = delete;

protected:
    ReadWait() = default;
    ~ReadWait();

private:
    friend class InputFile;
    StallTimer* timer_ = nullptr;  // owned
};

// What readPiece returns for a read that its ReadWait gave up.
constexpr long long kReadGivenUp = -2;

// Whether the system tells the reader of an open file when someone opens
// that file for writing: see InputFile::watchWriters.
enum class WriterWatch {
    Watching,        // from now on, an open for writing (or a truncation) is seen
    OpenForWriting,  // someone holds the file open for writing already
    Unwatched,       // the system offers no such watch here: only the file's state tells
};

// A file opened for reading through the system's own interface, so that pieces
// go straight into the caller's buffer with no second copy through a stream.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Opens a regular file and nothing else. The path is looked at first and
    // anything else is refused without being opened: opening a FIFO releases
    // a writer waiting on it, and opening a device can act on it. The file
    // opened is the regular file looked at, whatever the name leads to by
    // then. Reads never wait: one that would is a failure. With wait given,
    // an open that waits on its server (a stalled network or FUSE file) gets
    // the same turns as readPiece's reads; a false answer gives the open up
    // and it returns false, which the caller tells from a failure by what its
    // wait answered.
    bool open(const std::string& path, ReadWait* wait = nullptr);
    bool size(uint64_t& bytes) const;
    // The open file's present state, taken on the open file itself.
    bool state(FileState& now) const;

    // Asks to be told when anyone opens this file for writing while it is
    // read: a byte changed through a shared writable mapping can change
    // neither the size nor the times that state() gives. The first such open
    // ends the watch at once, so that the writer is not kept waiting, and
    // writerSeen() says so from then on. One file is watched at a time in a
    // process, by the thread that reads it and closes it.
    WriterWatch watchWriters();
    bool writerSeen() const;

    // Fills up to length bytes. The count is below length only at the end of
    // the file; -1 means a read error, which must never pass for the end.
    // With wait given, a read that has waited about a tenth of a second (a
    // stalled network or FUSE file) is interrupted where the system allows,
    // wait->stillWanted() runs, and the read then goes on where it was; a
    // false answer ends it with kReadGivenUp. A read the kernel will not
    // interrupt still waits.
    long long readPiece(unsigned char* buffer, size_t length, ReadWait* wait = nullptr);

    // Reads up to length bytes from offset on, like readPiece. Afterwards the
    // position that readPiece goes on from is unspecified.
    long long readAt(unsigned char* buffer, size_t length, uint64_t offset);

    // The descriptor, or the handle's value; -1 when nothing is open.
    intptr_t native() const { return native_; }

    // Why the last open, or the last read that returned -1, failed.
    const FileFailure& failure() const { return failure_; }

    // Whether both are open on the same file, whatever names led to it.
    bool sameFileAs(const InputFile& other) const;

private:
    intptr_t native_ = -1;
    FileFailure failure_;
    bool watching_ = false;  // this file holds the process's one watch
};

// A read-only view of a whole file, for checks that need the message at once.
class ReadOnlyMap {
public:
    ReadOnlyMap() = default;
    ReadOnlyMap(const ReadOnlyMap&) = delete;
    ReadOnlyMap& operator=(const ReadOnlyMap&) = delete;
    ~ReadOnlyMap();

    // Maps the first length bytes; false for an empty or missing range. Holes
    // in a sparse file in memory-backed storage (tmpfs) read as zeros without
    // being filled in, so such a file gains no memory from being checked.
    // Afterwards the position that readPiece goes on from is unspecified.
    bool map(const InputFile& file, uint64_t length);

    const unsigned char* data() const { return static_cast<const unsigned char*>(data_); }
    size_t length() const { return length_; }

private:
    void* data_ = nullptr;
    size_t length_ = 0;
};

// Runs check(context) while the view [begin, begin + length), a ReadOnlyMap's
// whole range, is read. A fault
// inside the view that the platform can report becomes Faulted instead of
// ending the process, and the check's result then means nothing;
// NotInstalled means the guard could not be set up (or would have taken a
// signal that is not its own) and the check did not run. The guard's state is
// process-wide: it serves one thread at a time (the program and qv-verify
// have one).
enum class GuardOutcome { Completed, Faulted, NotInstalled };
GuardOutcome runGuarded(const unsigned char* begin, size_t length, int (*check)(void*), void* context, int* result);

}  // namespace platform

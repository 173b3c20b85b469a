#pragma once
// A file's pieces relayed from the thread that reads them to a second thread
// that works on them (a digest, a signature library), so that the next piece
// is read while this one is worked on. The reading stays on the caller's
// thread, with everything that watches it: progress, stops, stalled reads.
// The second thread only ever sees bytes already read.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "file_map.h"

class PieceRelay {
public:
    static constexpr size_t kPieceSize = 1048576;  // 1 MiB

    // Starts work on its own thread at once; it takes the pieces through
    // take(). started() tells whether the pieces and the thread could be had.
    explicit PieceRelay(std::function<void(PieceRelay&)> work);
    // Closes the relay if the reader has not, and waits for the work to end.
    ~PieceRelay();
    PieceRelay(const PieceRelay&) = delete;
    PieceRelay& operator=(const PieceRelay&) = delete;

    bool started() const { return thread_.joinable(); }

    // The reader's side.
    // Waits until the work first asks for a piece: true, or false when it
    // ended without asking, and nothing need be read.
    bool wanted();
    // A piece to read into, waiting for one to be free; nullptr once the
    // work has ended.
    unsigned char* freePiece();
    // Hands over the piece from freePiece(), holding length bytes.
    void hand(size_t length);
    // No more pieces: atEnd when the file was read to its end, false when
    // its reading failed or was stopped. Only the first close counts.
    void close(bool atEnd);
    // Closes (not at the end) if still open, and waits for the work to end.
    void finish();

    // The work's side.
    // The next piece, waiting for it; the one taken before is free again.
    // False once the reader has closed and every piece has been taken.
    bool take(const unsigned char*& data, size_t& length);
    // After take() gave false: whether the reader closed at the file's end.
    bool reachedEnd();

private:
    static constexpr size_t kPieces = 3;
    struct PieceFree {
        void operator()(unsigned char* piece) const;
    };
    using Piece = std::unique_ptr<unsigned char, PieceFree>;

    void run(const std::function<void(PieceRelay&)>& work);
    void releaseHeld();  // with mutex_ held

    Piece pieces_[kPieces];
    size_t lengths_[kPieces] = {};
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t nextFree_ = 0;   // the piece the reader fills next
    size_t nextTaken_ = 0;  // the piece the work takes next
    size_t handed_ = 0;     // handed over and not yet free again, held one included
    bool holding_ = false;  // the work holds the piece before nextTaken_
    bool asked_ = false;
    bool closed_ = false;
    bool atEnd_ = false;
    bool workEnded_ = false;
    std::thread thread_;  // last: started once everything above is in place
};

// Who watches a file's reading: a turn before its first piece and after
// each, and the wait its reads are given (nullptr: reads wait undisturbed).
// A turn that answers false stops the reading.
class PieceWatch : public platform::ReadWait {
public:
    virtual platform::ReadWait* readWait() = 0;
    virtual bool start() = 0;
    virtual bool advance(uint64_t bytes) = 0;

protected:
    ~PieceWatch() = default;
};

// How a file's reading in pieces ended. The end of the file gives Done; a
// read error, or more than the limit's bytes (a file that grew after it was
// measured), end it as a failure, and a stop through the watch as
// Cancelled. Refused: the work took no more.
enum class StreamOutcome { Done, ReadError, Refused, TooLong, Cancelled };
using PieceUse = std::function<bool(const unsigned char* piece, size_t length)>;

// The whole file, from its current position, through use on a relay's
// second thread while the next piece is read on this one, once the work
// first asks; Refused when use refused a piece. A relay that could not start
// is a file that could not be read.
StreamOutcome relayFile(platform::InputFile& file, uint64_t limit, PieceWatch& watch, const PieceUse& use);

// The same on this thread: each piece is handed to use as it is read, for
// work that must answer to this thread's turns (a helper program's pipe).
StreamOutcome readInPieces(platform::InputFile& file, uint64_t limit, PieceWatch& watch, const PieceUse& use);

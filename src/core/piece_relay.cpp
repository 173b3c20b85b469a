#include "piece_relay.h"

#include <new>
#include <system_error>
#include <utility>
#include <vector>

namespace {
// A piece starts on a page boundary: the kernel copies from the page cache
// into an aligned destination far faster than into one 16 bytes past a page,
// which is where a plain allocation of 1 MiB lands.
constexpr std::align_val_t kPieceAlignment{4096};
}  // namespace

void PieceRelay::PieceFree::operator()(unsigned char* piece) const { ::operator delete(piece, kPieceAlignment); }

PieceRelay::PieceRelay(std::function<void(PieceRelay&)> work) {
    for (Piece& piece : pieces_) {
        piece.reset(static_cast<unsigned char*>(::operator new(kPieceSize, kPieceAlignment, std::nothrow)));
        if (!piece) return;
    }
    try {
        thread_ = std::thread(&PieceRelay::run, this, std::move(work));
    } catch (const std::system_error&) {
        // No thread to be had: started() says so, and nothing is read.
    }
}

PieceRelay::~PieceRelay() { finish(); }

void PieceRelay::run(const std::function<void(PieceRelay&)>& work) {
    // The work keeps its own account of what it finished; one that threw
    // finished nothing, and must not take the program down with it.
    try {
        work(*this);
    } catch (...) {
    }
    std::lock_guard<std::mutex> lock(mutex_);
    releaseHeld();
    workEnded_ = true;
    changed_.notify_all();
}

bool PieceRelay::wanted() {
    if (!started()) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return asked_ || workEnded_; });
    return asked_;
}

unsigned char* PieceRelay::freePiece() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return handed_ < kPieces || workEnded_; });
    if (workEnded_) return nullptr;
    return pieces_[nextFree_].get();
}

void PieceRelay::hand(size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    lengths_[nextFree_] = length;
    nextFree_ = (nextFree_ + 1) % kPieces;
    ++handed_;
    changed_.notify_all();
}

void PieceRelay::close(bool atEnd) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    closed_ = true;
    atEnd_ = atEnd;
    changed_.notify_all();
}

void PieceRelay::finish() {
    close(false);
    if (thread_.joinable()) thread_.join();
}

void PieceRelay::releaseHeld() {
    if (!holding_) return;
    holding_ = false;
    --handed_;
}

bool PieceRelay::take(const unsigned char*& data, size_t& length) {
    std::unique_lock<std::mutex> lock(mutex_);
    releaseHeld();
    asked_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return handed_ > 0 || closed_; });
    // After a failed or stopped read, what is left is not worth the work.
    if (handed_ == 0 || (closed_ && !atEnd_)) return false;
    data = pieces_[nextTaken_].get();
    length = lengths_[nextTaken_];
    nextTaken_ = (nextTaken_ + 1) % kPieces;
    holding_ = true;
    return true;
}

bool PieceRelay::reachedEnd() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_ && atEnd_ && handed_ == 0;
}

namespace {

// Reads the file into the relay's pieces, in order, once the work asks for
// the first; the end of the file closes the relay at its end.
StreamOutcome readPieces(PieceRelay& relay, platform::InputFile& file, uint64_t limit, PieceWatch& watch) {
    if (!relay.wanted()) return StreamOutcome::Refused;
    if (!watch.start()) return StreamOutcome::Cancelled;
    uint64_t total = 0;
    for (;;) {
        unsigned char* piece = relay.freePiece();
        if (piece == nullptr) return StreamOutcome::Refused;
        const long long n = file.readPiece(piece, PieceRelay::kPieceSize, watch.readWait());
        if (n == platform::kReadGivenUp) return StreamOutcome::Cancelled;
        if (n < 0) return StreamOutcome::ReadError;
        total += static_cast<uint64_t>(n);
        if (total > limit) return StreamOutcome::TooLong;
        if (n > 0) relay.hand(static_cast<size_t>(n));
        if (static_cast<size_t>(n) < PieceRelay::kPieceSize) {
            relay.close(true);
            return StreamOutcome::Done;
        }
        if (!watch.advance(static_cast<uint64_t>(n))) return StreamOutcome::Cancelled;
    }
}

}  // namespace

StreamOutcome relayFile(platform::InputFile& file, uint64_t limit, PieceWatch& watch, const PieceUse& use) {
    bool allTaken = false;  // the work's, read once finish() has waited for it
    PieceRelay relay([&use, &allTaken](PieceRelay& self) {
        const unsigned char* piece = nullptr;
        size_t length = 0;
        while (self.take(piece, length)) {
            if (!use(piece, length)) return;
        }
        allTaken = self.reachedEnd();
    });
    if (!relay.started()) return StreamOutcome::ReadError;
    const StreamOutcome read = readPieces(relay, file, limit, watch);
    relay.finish();
    if (read == StreamOutcome::Done && !allTaken) return StreamOutcome::Refused;
    return read;
}

StreamOutcome readInPieces(platform::InputFile& file, uint64_t limit, PieceWatch& watch, const PieceUse& use) {
    if (!watch.start()) return StreamOutcome::Cancelled;
    std::vector<unsigned char> piece(PieceRelay::kPieceSize);
    uint64_t total = 0;
    for (;;) {
        const long long n = file.readPiece(piece.data(), piece.size(), watch.readWait());
        if (n == platform::kReadGivenUp) return StreamOutcome::Cancelled;
        if (n < 0) return StreamOutcome::ReadError;
        total += static_cast<uint64_t>(n);
        if (total > limit) return StreamOutcome::TooLong;
        if (n > 0 && !use(piece.data(), static_cast<size_t>(n))) return StreamOutcome::Refused;
        if (static_cast<size_t>(n) < piece.size()) return StreamOutcome::Done;
        if (!watch.advance(static_cast<uint64_t>(n))) return StreamOutcome::Cancelled;
    }
}

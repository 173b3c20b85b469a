#include "piece_relay.h"

#include <new>
#include <system_error>
#include <utility>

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

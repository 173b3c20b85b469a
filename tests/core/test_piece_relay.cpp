// The relay between the thread that reads a file and the one that works on
// it: every byte arrives once and in order, the work learns how the reading
// ended, and neither side is left waiting when the other stops.

#include "piece_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kPiece = PieceRelay::kPieceSize;

// What the work saw.
struct Seen {
    std::vector<unsigned char> bytes;
    bool tookAll = false;  // take() ran out, and reachedEnd() said so
    bool ranOut = false;   // take() ran out
    std::atomic<size_t> worked{0};  // pieces worked on so far, for the reader to wait on
};

// A work that takes every piece, slower than the reader fills them, so that
// a piece handed out again while still held shows as changed bytes.
std::function<void(PieceRelay&)> collect(Seen& seen) {
    return [&seen](PieceRelay& relay) {
        const unsigned char* data = nullptr;
        size_t length = 0;
        while (relay.take(data, length)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            seen.bytes.insert(seen.bytes.end(), data, data + length);
            ++seen.worked;
        }
        seen.ranOut = true;
        seen.tookAll = relay.reachedEnd();
    };
}

// Fills a piece with bytes that differ from piece to piece and along it.
void fill(unsigned char* piece, size_t length, size_t index, std::vector<unsigned char>& expected) {
    for (size_t i = 0; i < length; ++i) piece[i] = static_cast<unsigned char>((i * 7 + index * 13) & 0xff);
    expected.insert(expected.end(), piece, piece + length);
}

TEST(PieceRelay, EveryPieceArrivesOnceAndInOrder) {
    const struct {
        const char* name;
        std::vector<size_t> lengths;
    } cases[] = {
        {"nothing", {}},
        {"one short piece", {100}},
        {"two whole and a short", {kPiece, kPiece, 5}},
        // More than the relay holds: the reader waits for pieces to come back.
        {"ten pieces", std::vector<size_t>(10, kPiece)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        std::vector<unsigned char> expected;
        {
            PieceRelay relay(collect(seen));
            ASSERT_TRUE(relay.started());
            ASSERT_TRUE(relay.wanted());
            for (size_t i = 0; i < c.lengths.size(); ++i) {
                unsigned char* piece = relay.freePiece();
                ASSERT_NE(piece, nullptr);
                fill(piece, c.lengths[i], i, expected);
                relay.hand(c.lengths[i]);
            }
            relay.close(true);
            relay.finish();
        }
        EXPECT_TRUE(seen.tookAll);
        EXPECT_TRUE(seen.bytes == expected) << "got " << seen.bytes.size() << " bytes of " << expected.size();
    }
}

// A reading that failed, was stopped, or was simply dropped: the work runs
// out of pieces and is told the file's end was not reached, also when it had
// taken every piece handed before the reading ended.
TEST(PieceRelay, ReadingThatEndsEarlyIsNoEnd) {
    const struct {
        const char* name;
        bool close;  // closed by the reader, or only by the relay going away
        size_t pieces;
        bool allWorked;  // the reader closes once the work is done with every piece
    } cases[] = {
        {"closed as failed", true, 2, false},
        {"never closed", false, 2, false},
        {"closed as failed after the work took its one piece", true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        {
            PieceRelay relay(collect(seen));
            ASSERT_TRUE(relay.wanted());
            std::vector<unsigned char> expected;
            for (size_t i = 0; i < c.pieces; ++i) {
                unsigned char* piece = relay.freePiece();
                ASSERT_NE(piece, nullptr);
                fill(piece, kPiece, i, expected);
                relay.hand(kPiece);
            }
            while (c.allWorked && seen.worked < c.pieces) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (c.close) relay.close(false);
            // Only the first close counts.
            if (c.close) relay.close(true);
        }
        EXPECT_TRUE(seen.ranOut);
        EXPECT_FALSE(seen.tookAll);
        EXPECT_LE(seen.bytes.size(), 2 * kPiece);
    }
}

// A work that ends before the file does (it has its answer, or failed): the
// reader is told so instead of waiting for a piece that never comes free.
TEST(PieceRelay, WorkThatEndsReleasesTheReader) {
    const struct {
        const char* name;
        std::function<void(PieceRelay&)> work;
        bool asks;
    } cases[] = {
        {"never asks", [](PieceRelay&) {}, false},
        {"takes one piece",
         [](PieceRelay& relay) {
             const unsigned char* data = nullptr;
             size_t length = 0;
             relay.take(data, length);
         },
         true},
        {"throws after one piece",
         [](PieceRelay& relay) {
             const unsigned char* data = nullptr;
             size_t length = 0;
             relay.take(data, length);
             throw std::runtime_error("work failed");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PieceRelay relay(c.work);
        ASSERT_TRUE(relay.started());
        EXPECT_EQ(relay.wanted(), c.asks);
        if (!c.asks) continue;
        // The relay holds a few pieces; far fewer than these come free
        // before the reader hears that the work is over.
        size_t handed = 0;
        while (unsigned char* piece = relay.freePiece()) {
            std::memset(piece, 0, kPiece);
            relay.hand(kPiece);
            ASSERT_LT(++handed, 20u) << "the reader is still handed pieces";
        }
        relay.close(true);
    }
}

}  // namespace

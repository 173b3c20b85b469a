// The one check at a time, run between frames with progress frames.
#include "check_runner.h"

#include <chrono>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A check that ends sooner is never drawn in progress: the result simply
// follows the click.
constexpr std::chrono::milliseconds kShowAfter(250);
// Fifteen frames a second: the window answers, and Cancel and Escape are
// heard within a frame, without drawing taking time from the reading.
constexpr std::chrono::milliseconds kFrameEvery(66);
// OpenSSL's one call over the whole file runs at a few hundred MB a second:
// from this size on it lasts long enough to be shown.
constexpr uint64_t kLongOneShotBytes = 64ull * 1048576;

CheckRequest gRequest;
bool gRequested = false;
CheckActivity gActivity;
bool gCancelRequested = false;

class FrameProgress : public Verifier::Progress {
public:
    explicit FrameProgress(ProgressFrames& frames) : frames_(frames), started_(Clock::now()) {}

    bool reading(uint64_t done, uint64_t total) override {
        gActivity.checking = false;
        gActivity.done = done;
        gActivity.total = total;
        turn();
        return !gCancelRequested;
    }

    // OpenSSL's one call shows no progress: its state is drawn once before,
    // when the check is already on the screen or the file is large enough
    // for the call to take a while. A small file's result simply follows
    // the click, with no flash of "Verifying..." before it.
    bool verifying() override {
        gActivity.verifying = true;
        const Clock::time_point now = Clock::now();
        if (gActivity.shown || now - started_ >= kShowAfter || gActivity.total >= kLongOneShotBytes) draw(now);
        return !gCancelRequested;
    }

    // The OpenPGP helper at work on keys and signatures, before the data or
    // after it: drawn at the reading's pace, with Cancel, which kills it.
    bool checking() override {
        gActivity.checking = true;
        turn();
        return !gCancelRequested;
    }

private:
    // A frame when one is due; otherwise the events alone, at the same pace.
    void turn() {
        const Clock::time_point now = Clock::now();
        if (now - started_ >= kShowAfter && now - lastFrame_ >= kFrameEvery) {
            draw(now);
        } else if (now - lastEvents_ >= kFrameEvery) {
            frames_.takeEvents();
            lastEvents_ = now;
        }
    }

    void draw(Clock::time_point now) {
        gActivity.shown = true;
        gActivity.seconds = std::chrono::duration<double>(now - started_).count();
        frames_.drawProgressFrame();
        lastFrame_ = lastEvents_ = Clock::now();
    }

    ProgressFrames& frames_;
    Clock::time_point started_;
    Clock::time_point lastFrame_;
    Clock::time_point lastEvents_;
};

}  // namespace

void requestCheck(CheckRequest request) {
    if (gRequested || gActivity.running) return;
    gRequest = std::move(request);
    gRequested = true;
}

bool checkRequested() { return gRequested; }

const CheckActivity& checkActivity() { return gActivity; }

void cancelCheck() {
    if (gActivity.running) gCancelRequested = true;
}

void runRequestedCheck(ProgressFrames& frames) {
    if (!gRequested) return;
    const CheckRequest request = std::move(gRequest);
    gRequest = CheckRequest();
    gRequested = false;
    gActivity = CheckActivity();
    gActivity.running = true;
    gCancelRequested = false;
    FrameProgress progress(frames);
    const VerificationOutput outcome = request.run(&progress);
    gActivity = CheckActivity();
    gCancelRequested = false;
    request.apply(outcome);
}

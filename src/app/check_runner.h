#pragma once
// The one check the window runs at a time. A click only asks for it; the
// frame loop runs it between two frames, on the program's one thread, and
// the check draws whole progress frames through the loop while it reads, so
// the window keeps answering.

#include <cstdint>
#include <functional>

#include "verifier.h"

// What a tab asks for: the check, and what to do with its outcome.
struct CheckRequest {
    std::function<VerificationOutput(Verifier::Progress*)> run;
    std::function<void(const VerificationOutput&)> apply;
};

// Asks for a check, run after the current frame. Ignored while another one
// is asked for or running: impatient clicks never start a second check.
void requestCheck(CheckRequest request);
bool checkRequested();

// What the window shows of the check that runs.
struct CheckActivity {
    bool running = false;
    // Long enough to be shown: the progress stands where the result line stands.
    bool shown = false;
    // Reading is over and OpenSSL's one call, which cannot report, is next.
    bool verifying = false;
    // The OpenPGP helper checks keys and signatures: it can be cancelled.
    bool checking = false;
    uint64_t done = 0;
    uint64_t total = 0;
    double seconds = 0;  // since the check started
};
const CheckActivity& checkActivity();

// Cancel, Escape or the window's close request: the check stops at its next
// turn. Nothing happens when no check runs.
void cancelCheck();

// The frame loop's part: one whole frame, its events handled as during a
// check; and, between the frames, the events alone, so that an Escape or a
// close request made before the first frame (or between two) reaches the
// check at its next turn rather than waiting for its end.
class ProgressFrames {
public:
    virtual void drawProgressFrame() = 0;
    virtual void takeEvents() = 0;

protected:
    ~ProgressFrames() = default;
};

// Runs the check asked for, if any, drawing progress frames through frames
// from a quarter of a second on, about fifteen a second, and taking the
// events at every turn in between; then applies its outcome and forgets it.
void runRequestedCheck(ProgressFrames& frames);

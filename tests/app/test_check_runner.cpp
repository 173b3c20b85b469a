// The check run between frames: its progress frames, Cancel and Escape, and
// a window that takes no other input meanwhile.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "check_runner.h"
#include "file_map_seam.h"
#include "globals.h"
#include "gui_harness.h"
#include "main.h"
#include "temp_dir.h"

namespace {

// Every read of a file sleeps: a slow disk, so that a small file takes
// about a second to check.
int slowRead(intptr_t) {
    struct timespec nap = {0, 60000000};
    ::nanosleep(&nap, nullptr);
    return 0;
}

std::string sha256Of(const std::string& bytes) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), value, &length, EVP_sha256(), nullptr);
    std::string text;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", value[i]);
        text += two;
    }
    return text;
}

// Each progress frame is the harness's frame, then what the test does in it.
struct Frames : ProgressFrames {
    GuiHarness& ui;
    std::function<void(int)> during;
    int drawn = 0;
    std::vector<std::string> bars;  // the bar's text in each frame

    explicit Frames(GuiHarness& harness) : ui(harness) {}
    void drawProgressFrame() override {
        ui.frame();
        for (const DrawnText& t : ui.texts()) {
            if (t.text.find("iB of ") != std::string::npos) bars.push_back(t.text);
        }
        if (during) during(drawn);
        ++drawn;
    }
    // As the frame loop takes them between its frames.
    void takeEvents() override {
        bool quit = false;
        takeEventsDuringCheck(quit);
        ++eventTurns;
    }
    int eventTurns = 0;
};

class CheckRunner : public ApplicationStateTest {
protected:
    void SetUp() override {
        ApplicationStateTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        content = std::string(12 * 1048576, 'z');
        file = dir.write("image.iso", content);
        selectFile(file, SelectedBy::Browse);
        std::strcpy(expectedHash, sha256Of(content).c_str());
        platform::TestSeam::setReadHook(slowRead);
        ui.runsChecks = false;
        ui.frame();
        ui.clickText("Verify Hash");
    }
    void TearDown() override {
        platform::TestSeam::setReadHook(nullptr);
        SDL_Quit();
    }

    TempDir dir;
    std::string content, file;
    GuiHarness ui;
};

TEST_F(CheckRunner, ClickAsksAndTheLoopRunsItWithProgressFrames) {
    // The click's own frame ends first; nothing has been read yet.
    ASSERT_TRUE(checkRequested());
    EXPECT_EQ(outputMessage, "File selected: " + file);
    Frames frames(ui);
    // Impatient clicks on Verify Hash during the check ask for nothing.
    frames.during = [this](int) {
        EXPECT_TRUE(ui.shows("Cancel"));
        ui.clickText("Verify Hash");
        EXPECT_FALSE(checkRequested());
    };
    runRequestedCheck(frames);

    EXPECT_GE(frames.drawn, 2);
    ASSERT_FALSE(frames.bars.empty()) << ui.dump();
    EXPECT_NE(frames.bars.front(), frames.bars.back()) << "the bar never moved";
    EXPECT_NE(frames.bars.back().find(" of 12.0 MiB"), std::string::npos) << frames.bars.back();
    EXPECT_FALSE(checkRequested());
    EXPECT_EQ(outputMessage, "Hash matches. File integrity verified.");
    ui.frame();
    EXPECT_FALSE(ui.shows("Cancel"));
    const DrawnText* line = ui.findText("Hash matches. File integrity verified.");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->colour, packed(kResultGreen));
}

// An Escape pressed before the check has drawn anything (its first quarter
// of a second, a slow disk's file) stops it at its next turn: never kept for
// after the check, where there would be nothing left to stop.
TEST_F(CheckRunner, AnEscapeBeforeTheFirstFrameStopsTheCheck) {
    ASSERT_TRUE(checkRequested());
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    Frames frames(ui);
    runRequestedCheck(frames);
    EXPECT_EQ(frames.drawn, 0);
    EXPECT_GE(frames.eventTurns, 1);
    EXPECT_EQ(outputMessage, "Verification cancelled.");
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0) << "an event was left for after the check";
}

// Cancel, or Escape as the frame loop handles it during a check.
TEST_F(CheckRunner, CancelAndEscapeEndTheCheckWithoutAVerdict) {
    const struct {
        const char* way;
        std::function<void(GuiHarness&)> stop;
    } cases[] = {
        {"Cancel", [](GuiHarness& ui) { ui.clickText("Cancel"); }},
        {"Escape",
         [](GuiHarness&) {
             SDL_Event key{};
             key.type = SDL_KEYDOWN;
             key.key.keysym.sym = SDLK_ESCAPE;
             SDL_PushEvent(&key);
             bool quit = false;
             SDL_Event event;
             while (SDL_PollEvent(&event)) handleEventDuringCheck(event, quit);
             EXPECT_FALSE(quit);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        if (!checkRequested()) ui.clickText("Verify Hash");
        ASSERT_TRUE(checkRequested());
        Frames frames(ui);
        frames.during = [&](int frame) {
            if (frame == 0) c.stop(ui);
        };
        runRequestedCheck(frames);
        EXPECT_EQ(frames.drawn, 1) << "the check went on after it was stopped";
        EXPECT_EQ(outputMessage, "Verification cancelled.");
        EXPECT_EQ(lastResult, resultCode(VerificationStatus::Cancelled));
        ui.frame();
        const DrawnText* line = ui.findText("Verification cancelled.");
        ASSERT_NE(line, nullptr) << ui.dump();
        EXPECT_EQ(line->colour, packed(kResultAmber));
    }
}

// The window's close request stops the check too, and is kept for the loop.
TEST_F(CheckRunner, CloseRequestStopsTheCheck) {
    Frames frames(ui);
    bool quit = false;
    frames.during = [&](int) {
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
        SDL_Event event;
        while (SDL_PollEvent(&event)) handleEventDuringCheck(event, quit);
    };
    runRequestedCheck(frames);
    EXPECT_TRUE(quit);
    EXPECT_EQ(frames.drawn, 1);
    EXPECT_EQ(outputMessage, "Verification cancelled.");
}

// Cancel is offered while the file is read, where a stop is heard; not in
// front of OpenSSL's one call over the whole file, which nothing can stop.
TEST_F(CheckRunner, VerifyingAloneWhileTheOneCallCannotBeStopped) {
    Frames digest(ui);
    runRequestedCheck(digest);  // the one asked for in SetUp
    struct Seen {
        bool verifying, cancel;
    };
    std::vector<Seen> seen;
    Frames frames(ui);
    frames.during = [&](int) { seen.push_back({ui.shows("Verifying..."), ui.shows("Cancel")}); };
    requestCheck({[](Verifier::Progress* progress) {
                      // Long enough to be shown, a large file read, then the one call.
                      struct timespec wait = {0, 300000000};
                      ::nanosleep(&wait, nullptr);
                      progress->reading(uint64_t{70} << 20, uint64_t{100} << 20);
                      progress->verifying();
                      return VerificationOutput{VerificationStatus::Success, "Signature valid. File is authentic."};
                  },
                  [](const VerificationOutput& out) { outputMessage = out.message; }});
    runRequestedCheck(frames);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].verifying);
    EXPECT_TRUE(seen[0].cancel) << "reading: Cancel stops it";
    EXPECT_TRUE(seen[1].verifying);
    EXPECT_FALSE(seen[1].cancel) << "the one call: no Cancel that would do nothing";
}

// A check that ends within a quarter of a second shows no progress at all:
// its result simply follows the click, with no flash of the bar or of
// "Verifying..." (the Ed25519 check's state before OpenSSL's one call).
TEST_F(CheckRunner, QuickCheckDrawsNoProgressFrame) {
    platform::TestSeam::setReadHook(nullptr);
    const std::string fixtures = std::string(QV_TESTS_DIR) + "/fixtures/known_answers/";
    const struct {
        const char* kind;
        std::function<void()> ask;  // the hash check is already asked for
        const char* sentence;
    } cases[] = {
        {"digest", [] {}, "Hash matches. File integrity verified."},
        {"Ed25519",
         [&] {
             requestCheck({[fixtures](Verifier::Progress* progress) {
                               return Verifier::verifySignature(fixtures + "data.txt", fixtures + "ed25519/data.sig",
                                                                fixtures + "ed25519/public.pem", progress);
                           },
                           [](const VerificationOutput& out) { outputMessage = out.message; }});
         },
         "Signature valid. File is authentic."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        c.ask();
        ASSERT_TRUE(checkRequested());
        Frames frames(ui);
        runRequestedCheck(frames);
        EXPECT_EQ(frames.drawn, 0);
        EXPECT_EQ(outputMessage, c.sentence);
    }
}

}  // namespace

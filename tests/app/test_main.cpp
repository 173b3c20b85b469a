// The frame loop's own event handling, fed real SDL events through SDL's queue.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include <imgui.h>

#include "globals.h"
#include "gui_harness.h"
#include "main.h"
#include "temp_dir.h"

namespace {

class EventHandling : public ApplicationStateTest {
protected:
    void SetUp() override {
        ApplicationStateTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        std::filesystem::create_directory(dir.file("photos.png"));
        file = dir.write("report.pdf", "%PDF-1.4\n");
    }
    void TearDown() override { SDL_Quit(); }

    void pushDrop(const std::string& path) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup(path.c_str());  // the handler releases it with SDL_free
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void pushDropText(const std::string& text) {
        SDL_Event e{};
        e.type = SDL_DROPTEXT;
        e.drop.file = SDL_strdup(text.c_str());  // as SDL hands it over: ours to free
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void pushQuit() {
        SDL_Event e{};
        e.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // One drain of the queue, as the frame loop does it.
    bool drain() {
        bool quit = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleEvent(e, quit);
        return quit;
    }

    TempDir dir;
    std::string file;
    GuiHarness ui;
};

// A folder, a FIFO or a name that is gone by the time it is dropped.
TEST_F(EventHandling, DroppedItemThatIsNotAFile) {
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.file("pipe.mp3").c_str(), 0644), 0);
#endif
    const struct {
        const char* name;
        FileIcon icon;
        const char* why;
    } cases[] = {{"photos.png", FileIcon::Image, "Is a folder"},
                 {"pipe.mp3", FileIcon::Audio, "Not a regular file"},
                 {"gone.pdf", FileIcon::Document, "No such file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outputMessage = "Hash matches. File integrity verified.";
        lastResult = resultCode(VerificationStatus::Success);
        pushDrop(dir.file(c.name));
        EXPECT_FALSE(drain());
        EXPECT_EQ(filePath, dir.file(c.name));
        EXPECT_EQ(outputMessage, "Dropped item is not a file!");
        EXPECT_EQ(outputDetail, dir.file(c.name) + ": " + c.why);
        EXPECT_EQ(lastResult, kNoVerdict);
        EXPECT_FALSE(fileMeta.valid);
        EXPECT_EQ(currentIcon, c.icon);
        ui.frame();
        EXPECT_TRUE(ui.shows("Dropped item is not a file!"));
        EXPECT_FALSE(ui.shows("File Information"));
    }
}

// A verdict about the file before must never stand beside the new one.
TEST_F(EventHandling, DroppedFileReplacesTheVerdict) {
    outputMessage = "Hash matches. File integrity verified.";
    lastResult = resultCode(VerificationStatus::Success);
    pushDrop(file);
    drain();
    EXPECT_EQ(filePath, file);
    EXPECT_EQ(outputMessage, "File selected: " + file);
    EXPECT_EQ(lastResult, kNoVerdict);
    EXPECT_TRUE(fileMeta.valid);
    EXPECT_EQ(currentIcon, FileIcon::Document);
    ui.frame();
    EXPECT_TRUE(ui.shows("File Information"));
    EXPECT_TRUE(ui.shows("Name: report.pdf"));
}

TEST_F(EventHandling, SeveralDropsInOneDrainAreHandledInTurn) {
    pushDrop(dir.file("photos.png"));
    pushDrop(file);
    drain();
    EXPECT_EQ(filePath, file);
    EXPECT_TRUE(fileMeta.valid);
    EXPECT_EQ(outputMessage, "File selected: " + file);
}

// Dragged text is not a selection; under the sanitizer build a text whose
// copy is not freed fails this test as a leak.
TEST_F(EventHandling, DroppedTextChangesNothing) {
    pushDrop(file);
    drain();
    pushDropText("some selected words");
    drain();
    EXPECT_EQ(filePath, file);
    EXPECT_EQ(outputMessage, "File selected: " + file);
    EXPECT_TRUE(fileMeta.valid);
}

TEST_F(EventHandling, QuitIsFlaggedAndTheDrainGoesOn) {
    pushQuit();
    pushDrop(file);
    EXPECT_TRUE(drain());
    EXPECT_EQ(filePath, file);
    EXPECT_TRUE(fileMeta.valid);
}

// What was dropped, typed or scrolled while a check ran is dropped when it
// ends, so nothing is replayed afterwards; a close request still counts.
// Under the sanitizer build a dropped name that is not freed is a leak.
TEST_F(EventHandling, InputMadeDuringACheckIsDroppedWhenItEnds) {
    pushDrop(file);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "abc");
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -3;
    ASSERT_EQ(SDL_PushEvent(&wheel), 1);
    pushQuit();

    bool quit = false;
    endOfCheck(quit);
    EXPECT_TRUE(quit);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0) << "an event was left for the next frame";
    EXPECT_TRUE(filePath.empty());
    EXPECT_FALSE(fileMeta.valid);
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(io.InputQueueCharacters.Size, 0);
    EXPECT_FALSE(io.KeysDown[SDL_SCANCODE_RETURN]);
    EXPECT_EQ(io.MouseWheel, 0.0f);
}

}  // namespace

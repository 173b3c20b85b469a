// The frame loop's own event handling, fed real SDL events through SDL's queue.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <vector>

#include "globals.h"
#include "gui_harness.h"
#include "main.h"
#include "temp_dir.h"

namespace {

// Fixture that starts only SDL's event subsystem and resets the program's globals before each
// test, so every test begins with no file, no message and invalid metadata.
class EventHandling : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        filePath.clear();
        outputMessage.clear();
        fileMeta = FileMetadata();
        lastResult = 4;
        // A folder whose name ends in an image extension: the icon follows the name even though
        // the item is not a regular file.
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
    void pushQuit() {
        SDL_Event e{};
        e.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // One drain of the queue, as the frame loop does it.
    bool drain() {
        // Stays false unless handleEvent meets an SDL_QUIT; the loop empties the whole queue
        // either way.
        bool quit = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleEvent(e, quit);
        return quit;
    }

    TempDir dir;
    std::string file;
    GuiHarness ui;
};

// The folder still becomes filePath, but its metadata stays invalid, so the next frame shows only
// the error line.
TEST_F(EventHandling, DroppedFolderIsNotAFile) {
    pushDrop(dir.file("photos.png"));
    EXPECT_FALSE(drain());
    EXPECT_EQ(filePath, dir.file("photos.png"));
    EXPECT_EQ(outputMessage, "Dropped item is not a file!");
    EXPECT_FALSE(fileMeta.valid);
    EXPECT_EQ(currentIcon, FileIcon::Image);
    ui.frame();
    EXPECT_TRUE(ui.shows("Dropped item is not a file!"));
    EXPECT_FALSE(ui.shows("File Information"));
}

TEST_F(EventHandling, DroppedFileIsSelectedAndTheResultLineKept) {
    outputMessage = "Hash matches. File integrity verified.";
    lastResult = 0;
    pushDrop(file);
    drain();
    EXPECT_EQ(filePath, file);
    EXPECT_EQ(outputMessage, "Hash matches. File integrity verified.");
    EXPECT_EQ(lastResult, 0);
    EXPECT_TRUE(fileMeta.valid);
    EXPECT_EQ(currentIcon, FileIcon::Document);
    ui.frame();
    EXPECT_TRUE(ui.shows("File Information"));
    EXPECT_TRUE(ui.shows("Name: report.pdf"));
}

// Queue order decides the result: the later file drop sets the path and metadata, while the
// folder's message survives because a valid drop keeps the existing line.
TEST_F(EventHandling, SeveralDropsInOneDrainAreHandledInTurn) {
    pushDrop(dir.file("photos.png"));
    pushDrop(file);
    drain();
    EXPECT_EQ(filePath, file);
    EXPECT_TRUE(fileMeta.valid);
    EXPECT_EQ(outputMessage, "Dropped item is not a file!");
}

// The quit flag does not stop the drain, so a drop queued after it is still handled.
TEST_F(EventHandling, QuitIsFlaggedAndTheDrainGoesOn) {
    pushQuit();
    pushDrop(file);
    EXPECT_TRUE(drain());
    EXPECT_EQ(filePath, file);
    EXPECT_TRUE(fileMeta.valid);
}

}  // namespace

// The drop zone read back from the window's draw list, and Browse through a
// stand-in dialog.
#include <gtest/gtest.h>
#include <filesystem>

#include <sys/stat.h>
#include <imgui_internal.h>

#include <cmath>
#include <vector>

#include "globals.h"
#include "gui_harness.h"
#include "stand_in_dialog.h"

namespace {

const ImU32 kZoneFill = 0xFF503C32;
const ImU32 kZoneBorder = 0xFF967864;
const ImVec4 kBrowseGreen(0.2f, 0.8f, 0.2f, 1.0f);
const ImVec4 kTabActive(0.4f, 0.5f, 0.7f, 1.0f);
const float kWindowPadding = 8.0f;  // the default style's, on each side

// A dash as (start, end) along its edge, from the 2-pixel-thick quad drawn
// for it. ImGui draws lines through pixel centres, half a pixel from the
// coordinates they were given.
struct Dash {
    float start, end;
};

// The dashes of the edge that runs along x (horizontal) or y at the given
// height or offset.
std::vector<Dash> dashesOnEdge(const std::vector<Box>& quads, bool horizontal, float at) {
    std::vector<Dash> dashes;
    for (const Box& q : quads) {
        const float thickness = horizontal ? q.max.y - q.min.y : q.max.x - q.min.x;
        const float middle = horizontal ? (q.min.y + q.max.y) * 0.5f : (q.min.x + q.max.x) * 0.5f;
        if (thickness < 2.5f && std::fabs(middle - 0.5f - at) < 0.01f) {
            dashes.push_back(horizontal ? Dash{q.min.x - 0.5f, q.max.x - 0.5f} : Dash{q.min.y - 0.5f, q.max.y - 0.5f});
        }
    }
    return dashes;
}

// Checks every edge's dashes against the 10-on, 5-off pattern that starts
// at the zone's top-left corner and is cut at the far corner.
void expectDashedBorder(const GuiHarness& ui, const Box& zone, size_t topDashes, float lastTopLength) {
    const std::vector<Box> quads = ui.quadsOfColour(kZoneBorder);
    const float width = zone.max.x - zone.min.x;
    for (float y : {zone.min.y, zone.max.y}) {
        const std::vector<Dash> dashes = dashesOnEdge(quads, true, y);
        ASSERT_EQ(dashes.size(), topDashes) << "edge at y " << y;
        for (size_t i = 0; i < dashes.size(); ++i) {
            EXPECT_FLOAT_EQ(dashes[i].start, zone.min.x + 15.0f * i);
            EXPECT_FLOAT_EQ(dashes[i].end, std::fmin(zone.min.x + 15.0f * i + 10.0f, zone.max.x));
        }
        EXPECT_FLOAT_EQ(dashes.back().end - dashes.back().start, lastTopLength) << "width " << width;
    }
    for (float x : {zone.min.x, zone.max.x}) {
        const std::vector<Dash> dashes = dashesOnEdge(quads, false, x);
        ASSERT_EQ(dashes.size(), 14u) << "edge at x " << x;
        for (size_t i = 0; i < dashes.size(); ++i) {
            EXPECT_FLOAT_EQ(dashes[i].start, zone.min.y + 15.0f * i);
        }
        EXPECT_FLOAT_EQ(dashes.back().start, zone.min.y + 195.0f);
        EXPECT_FLOAT_EQ(dashes.back().end, zone.min.y + 200.0f);
    }
}

// Caption, Browse and the layout below the zone, relative to its corner.
void expectPlacedWithin(const GuiHarness& ui, const Box& zone) {
    const float w = zone.max.x - zone.min.x;
    const DrawnText* caption = ui.findText("DROP FILE");
    ASSERT_NE(caption, nullptr);
    const ImVec2 s = ImGui::CalcTextSize("DROP FILE");
    // Text is drawn from the whole pixel at or left of and above its position.
    EXPECT_FLOAT_EQ(caption->pos.x, std::floor(zone.min.x + 0.5f * (w - s.x)));
    EXPECT_FLOAT_EQ(caption->pos.y, std::floor(zone.min.y + 0.4f * (200.0f - s.y)));
    EXPECT_EQ(caption->colour, packed(ImVec4(0.7f, 0.7f, 0.7f, 1.0f)));

    Box browse{};
    ASSERT_TRUE(ui.boundsOfColour(packed(kBrowseGreen), browse));
    EXPECT_FLOAT_EQ(browse.min.x, zone.min.x + 0.5f * (w - 80.0f));
    EXPECT_FLOAT_EQ(browse.min.y, zone.min.y + 130.0f);
    EXPECT_FLOAT_EQ(browse.max.x - browse.min.x, 80.0f);
    EXPECT_FLOAT_EQ(browse.max.y - browse.min.y, 30.0f);

    // The layout resumes 20 pixels below the zone; the tab buttons follow
    // after the two spacings of the main window.
    Box tab{};
    ASSERT_TRUE(ui.boundsOfColour(packed(kTabActive), tab));
    EXPECT_FLOAT_EQ(tab.min.y, zone.max.y + 20.0f + 2.0f * ImGui::GetStyle().ItemSpacing.y);
}

// The zone at several window sizes: its width follows the window (less the
// scroll bar when there is one), the dashes run from its top-left corner and
// the last one is cut at the far corner.
class DropZone : public ApplicationStateTest {};

TEST_F(DropZone, LayoutFollowsTheWindowWidth) {
    const struct {
        const char* what;
        ImVec2 display;
        bool scrolled;       // the window is scrolled down one wheel step
        float width;         // of the zone, before a scroll bar takes its own
        size_t topDashes;
        float lastTopLength;
    } cases[] = {
        // 1184 pixels: dashes start every 15 up to 1170, whose dash is whole.
        {"default window", ImVec2(1200, 800), false, 1184.0f, 79, 10.0f},
        {"100 pixels wide", ImVec2(100.0f + 2.0f * kWindowPadding, 800), false, 100.0f, 7, 10.0f},
        {"97 pixels wide: the last dash is cut", ImVec2(97.0f + 2.0f * kWindowPadding, 800), false, 97.0f, 7, 7.0f},
        // The scroll bar takes its width from the zone: 1170 pixels.
        {"scrolled window", ImVec2(1200, 400), true, 1184.0f, 78, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuiHarness ui(c.display);
        if (c.scrolled) {
            ui.moveMouse(ImVec2(600, 300));
            ui.wheel(-1);
        }
        ui.frame();
        Box zone{};
        ASSERT_TRUE(ui.boundsOfColour(kZoneFill, zone));
        if (c.scrolled) {
            ASSERT_GT(ImGui::FindWindowByName("Quorvanta")->Scroll.y, 0.0f);
            EXPECT_LT(zone.min.y, kWindowPadding);  // scrolled up and out of the top
        }
        const float scrollBar = c.scrolled ? ImGui::GetStyle().ScrollbarSize : 0.0f;
        ASSERT_FLOAT_EQ(zone.max.x - zone.min.x, c.width - scrollBar);
        EXPECT_FLOAT_EQ(zone.max.y - zone.min.y, 200.0f);
        expectDashedBorder(ui, zone, c.topDashes, c.lastTopLength);
        expectPlacedWithin(ui, zone);
    }
}

class Browse : public ApplicationStateTest {
protected:
    void SetUp() override {
        ApplicationStateTest::SetUp();
        filePath = "earlier.bin";
        outputMessage = "Hash mismatch. File may have been modified.";
        lastResult = resultCode(VerificationStatus::HashMismatch);
    }
    TempDir dir;
    DialogStandIn dialog;
    GuiHarness ui;
};

TEST_F(Browse, ChosenFileBecomesTheSelection) {
    const std::string chosen = dir.write("holiday clip.MKV", std::string(2048, 'v'));
    dialog.chooses(chosen);
    ui.frame();
    ui.clickText("Browse");
    EXPECT_EQ(filePath, chosen);
    EXPECT_EQ(outputMessage, "File selected: " + chosen);
    EXPECT_EQ(lastResult, kNoVerdict);
    EXPECT_TRUE(fileMeta.valid);
    EXPECT_EQ(currentIcon, FileIcon::Video);
    EXPECT_EQ(dialog.lastArguments().find("--file-filter=All files | *\n") != std::string::npos, true)
        << dialog.lastArguments();

    ui.frame();
    const DrawnText* line = ui.findText("File selected: " + chosen);
    ASSERT_NE(line, nullptr) << ui.dump();
    // The verdict was about the file before: the line takes the no-verdict colour.
    EXPECT_EQ(line->colour, packed(kResultAmber));
    EXPECT_TRUE(ui.shows("Name: holiday clip.MKV"));
    EXPECT_TRUE(ui.shows("Size: 2.00 KiB (2,048 bytes)"));
}

// A path chosen with Browse that is not a regular file by the time it is
// selected (removed, or a FIFO or a folder by then), through the real button
// and the dialog: the choice is still shown as chosen, File Information and
// the icon stay hidden, and nothing speaks of a drop.
TEST_F(Browse, ChosenPathThatIsNotAFileIsShownAsChosen) {
    std::filesystem::create_directory(dir.file("album.png"));
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.file("pipe.txt").c_str(), 0644), 0);
#endif
    const struct {
        const char* name;
        const char* why;
    } cases[] = {{"vanished.pdf", "No such file"}, {"album.png", "Is a folder"}, {"pipe.txt", "Not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string chosen = dir.file(c.name);
        dialog.chooses(chosen);
        ui.frame();
        ui.clickText("Browse");
        EXPECT_EQ(filePath, chosen);
        EXPECT_EQ(outputMessage, "File selected: " + chosen);
        EXPECT_EQ(lastResult, kNoVerdict);
        EXPECT_FALSE(fileMeta.valid);
        ui.frame();
        EXPECT_TRUE(ui.shows("File selected: " + chosen)) << ui.dump();
        EXPECT_FALSE(ui.shows("Dropped item is not a file!"));
        EXPECT_FALSE(ui.shows("File Information"));
        // Under it, why it is no file to check.
        EXPECT_EQ(outputDetail, chosen + ": " + c.why);
        EXPECT_TRUE(ui.shows(outputDetail)) << ui.dump();
    }
}

TEST_F(Browse, CancelChangesNothing) {
    dialog.cancels();
    ui.frame();
    ui.clickText("Browse");
    EXPECT_EQ(filePath, "earlier.bin");
    EXPECT_EQ(outputMessage, "Hash mismatch. File may have been modified.");
    EXPECT_FALSE(fileMeta.valid);
    EXPECT_FALSE(dialog.lastArguments().empty());  // the dialog did run
}

}  // namespace

#pragma once
// Drives the real user interface through a real ImGui context with synthetic
// mouse and keyboard input, and reads back what it drew: the text of every
// glyph run (decoded from the font atlas coordinates of its quads) and the
// shapes of a given colour.

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

#include "verifier.h"

// The result line's colours, as a person expects them: green for a
// confirmation, red for a verdict against the file, amber for no verdict.
// Written here once for every UI test, independently of the program's own.
inline const ImVec4 kResultGreen(0.2f, 0.85f, 0.2f, 1.0f);
inline const ImVec4 kResultRed(0.9f, 0.2f, 0.2f, 1.0f);
inline const ImVec4 kResultAmber(0.9f, 0.7f, 0.2f, 1.0f);

struct DrawnText {
    std::string text;
    ImVec2 pos;  // top-left of the first glyph's pen position
    ImU32 colour;
};

struct Box {
    ImVec2 min, max;
};

class GuiHarness {
public:
    explicit GuiHarness(ImVec2 display = ImVec2(1200, 800));
    ~GuiHarness();
    GuiHarness(const GuiHarness&) = delete;
    GuiHarness& operator=(const GuiHarness&) = delete;

    // One whole frame of the program's UI with the current input.
    void frame();

    // As the frame loop does, a check asked for by a click runs after the
    // click's frame, with this harness's frames as its progress frames. Off,
    // it stays asked for, for the tests of the check itself.
    bool runsChecks = true;

    void moveMouse(ImVec2 pos);
    // Press and release over pos, one frame each: the click takes effect in
    // the frame of the release, like a person's.
    void click(ImVec2 pos);
    // Clicks the middle of the first drawn text equal to label.
    void clickText(const std::string& label);
    // Queues characters, then runs one frame that takes them in.
    void type(const std::string& text);
    // Holds a key (with Ctrl when asked) for one frame, then releases it.
    void pressKey(ImGuiKey key, bool ctrl = false);
    void wheel(float steps);

    // Texts of the last frame, top to bottom, left to right.
    std::vector<DrawnText> texts() const;
    const DrawnText* findText(const std::string& text) const;
    // Every text of the last frame, one a line, for failure messages.
    std::string dump() const;
    bool shows(const std::string& text) const { return findText(text) != nullptr; }
    // Bounding boxes of the triangle pairs drawn in exactly this colour
    // (anti-aliasing is turned off so that every line and fill is one quad).
    std::vector<Box> quadsOfColour(ImU32 colour) const;
    // Bounding box of every vertex drawn in exactly this colour.
    bool boundsOfColour(ImU32 colour, Box& box) const;
};

ImU32 packed(const ImVec4& colour);

// The result line's code for a status, as lastResult holds it.
inline int32_t resultCode(VerificationStatus status) { return static_cast<int32_t>(status); }

// The application state is global and lives across tests. Puts it back as
// the process starts it: no selection (resetSelection, as start-up does), no
// result line (nor a detail under it) and the no-verdict code, an empty digest field with the
// algorithm recognised from it, no judged inputs.
void resetApplicationState();

// Each test of the program's units starts from that state.
class ApplicationStateTest : public ::testing::Test {
protected:
    void SetUp() override { resetApplicationState(); }
};

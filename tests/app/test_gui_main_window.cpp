// The main window drawn for real: tab switch, result line, File Information.
#include <gtest/gtest.h>

#include "globals.h"
#include "gui_harness.h"

namespace {

const ImVec4 kActive(0.4f, 0.5f, 0.7f, 1.0f);
const ImVec4 kInactive(0.3f, 0.35f, 0.45f, 1.0f);

bool contains(const Box& box, ImVec2 p) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

class MainWindow : public ApplicationStateTest {
protected:
    GuiHarness ui;
};

TEST_F(MainWindow, StartsOnTheHashTabWithNoResultAndNoFileInformation) {
    ui.frame();
    EXPECT_TRUE(ui.shows("Quorvanta - File Integrity & Authenticity Verifier"));
    EXPECT_TRUE(ui.shows("Hash Algorithms"));
    EXPECT_FALSE(ui.shows("Public Key File"));
    EXPECT_FALSE(ui.shows("File Information"));
}

TEST_F(MainWindow, TabButtonsSwitchAndCarryTheirColours) {
    ui.frame();
    // Whichever button holds the active colour holds the active tab's label.
    auto activeHolds = [&](const char* label) {
        Box active{}, inactive{};
        const DrawnText* text = ui.findText(label);
        return text != nullptr && ui.boundsOfColour(packed(kActive), active) &&
               ui.boundsOfColour(packed(kInactive), inactive) && contains(active, text->pos) &&
               !contains(inactive, text->pos);
    };
    EXPECT_TRUE(activeHolds("Hash Verification"));

    ui.clickText("Signature Verification");
    // The new tab's content shows in the frame of the click.
    EXPECT_TRUE(ui.shows("Public Key File"));
    EXPECT_FALSE(ui.shows("Hash Algorithms"));
    ui.moveMouse(ImVec2(1100, 780));  // away, so no button is hovered
    EXPECT_TRUE(activeHolds("Signature Verification"));

    // The active button clicked again changes nothing.
    ui.clickText("Signature Verification");
    ui.moveMouse(ImVec2(1100, 780));
    EXPECT_TRUE(activeHolds("Signature Verification"));

    ui.clickText("Hash Verification");
    ui.moveMouse(ImVec2(1100, 780));
    EXPECT_TRUE(ui.shows("Hash Algorithms"));
    EXPECT_TRUE(activeHolds("Hash Verification"));
}

// Exit on each tab and Browse in the drop zone, at rest, under the pointer
// and held down: each state in its own colour, so that swapped colours show.
TEST_F(MainWindow, ButtonColoursFollowThePointer) {
    enum class State { Resting, Hovered, Pressed };
    const struct {
        const char* tab;
        const char* button;
        State state;
        ImVec4 colour;
    } cases[] = {
        {"Signature Verification", "Exit", State::Resting, ImVec4(0.8f, 0.2f, 0.2f, 1.0f)},
        {"Signature Verification", "Exit", State::Hovered, ImVec4(0.9f, 0.3f, 0.3f, 1.0f)},
        {"Signature Verification", "Exit", State::Pressed, ImVec4(0.7f, 0.1f, 0.1f, 1.0f)},
        {"Hash Verification", "Exit", State::Resting, ImVec4(0.8f, 0.2f, 0.2f, 1.0f)},
        {"Hash Verification", "Exit", State::Hovered, ImVec4(0.9f, 0.3f, 0.3f, 1.0f)},
        {"Hash Verification", "Exit", State::Pressed, ImVec4(0.7f, 0.1f, 0.1f, 1.0f)},
        // The drop zone's, the only Browse on the digest tab.
        {"Hash Verification", "Browse", State::Resting, ImVec4(0.2f, 0.8f, 0.2f, 1.0f)},
        {"Hash Verification", "Browse", State::Hovered, ImVec4(0.3f, 0.9f, 0.3f, 1.0f)},
        {"Hash Verification", "Browse", State::Pressed, ImVec4(0.1f, 0.7f, 0.1f, 1.0f)},
    };
    const ImVec2 nowhere(-1, -1);  // no pointer over the window
    ImGuiIO& io = ImGui::GetIO();
    for (const auto& c : cases) {
        const char* const stateNames[] = {"resting", "hovered", "pressed"};
        SCOPED_TRACE(std::string(c.button) + " on " + c.tab + ", " + stateNames[static_cast<int>(c.state)]);
        ui.frame();
        ui.clickText(c.tab);
        ui.moveMouse(nowhere);
        const DrawnText* label = ui.findText(c.button);
        ASSERT_NE(label, nullptr) << ui.dump();
        const ImVec2 size = ImGui::CalcTextSize(c.button);
        const ImVec2 middle(label->pos.x + size.x * 0.5f, label->pos.y + size.y * 0.5f);

        if (c.state != State::Resting) ui.moveMouse(middle);
        if (c.state == State::Pressed) {
            io.MouseDown[0] = true;
            ui.frame();
        }
        bool drawn = false;
        for (const Box& quad : ui.quadsOfColour(packed(c.colour))) drawn = drawn || contains(quad, middle);
        EXPECT_TRUE(drawn) << "no quad of the expected colour under the label";
        // Let go away from the button, so that the press is no click.
        ui.moveMouse(nowhere);
        io.MouseDown[0] = false;
        ui.frame();
    }
}

TEST_F(MainWindow, ResultLineColourFollowsTheLastResult) {
    const struct {
        int32_t result;
        ImVec4 colour;
    } cases[] = {
        {resultCode(VerificationStatus::Success), kResultGreen},
        {resultCode(VerificationStatus::HashMismatch), kResultRed},
        {resultCode(VerificationStatus::SignatureInvalid), kResultRed},
        {resultCode(VerificationStatus::FileError), kResultAmber},
        {resultCode(VerificationStatus::CryptoError), kResultAmber},
        // Codes that are no status.
        {-1, kResultAmber},
        {7, kResultAmber},
    };
    // A format directive in the message is shown as it stands.
    outputMessage = "Result %d of %s";
    for (const auto& c : cases) {
        lastResult = c.result;
        ui.frame();
        const DrawnText* line = ui.findText("Result %d of %s");
        ASSERT_NE(line, nullptr) << c.result;
        EXPECT_EQ(line->colour, packed(c.colour)) << "lastResult " << c.result;
    }
    outputMessage.clear();
    ui.frame();
    EXPECT_FALSE(ui.shows("Result %d of %s"));
}

TEST_F(MainWindow, FileInformationLines) {
    const struct {
        uint64_t size;
        const char* name;
        const char* modified;
        const char* sizeLine;
        const char* nameLine;
        const char* modifiedLine;
    } cases[] = {
        {0, "empty.txt", "2024-01-02 03:04:05", "Size: 0.00 KB", "Name: empty.txt", "Modified: 2024-01-02 03:04:05"},
        {1048575, "a.bin", "2024-01-02 03:04:05", "Size: 1024.00 KB", "Name: a.bin", "Modified: 2024-01-02 03:04:05"},
        {1048576, "b.bin", "", "Size: 1.00 MB", "Name: b.bin", "Modified: <unknown>"},
        {uint64_t{5} << 30, "", "2024-01-02 03:04:05", "Size: 5120.00 MB", "Name: <unknown>",
         "Modified: 2024-01-02 03:04:05"},
    };
    for (const auto& c : cases) {
        fileMeta.valid = true;
        fileMeta.size = c.size;
        fileMeta.name = c.name;
        fileMeta.modified = c.modified;
        ui.frame();
        EXPECT_TRUE(ui.shows("File Information"));
        EXPECT_TRUE(ui.shows(c.nameLine)) << c.nameLine;
        EXPECT_TRUE(ui.shows(c.sizeLine)) << c.sizeLine << "\n" << ui.dump();
        EXPECT_TRUE(ui.shows(c.modifiedLine)) << c.modifiedLine;
    }
    fileMeta = FileMetadata();
    ui.frame();
    EXPECT_FALSE(ui.shows("File Information"));
}

}  // namespace

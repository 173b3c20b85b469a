// The main window drawn for real: tab switch, result line, File Information.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "globals.h"
#include "gui.h"
#include "gui_harness.h"
#include "main.h"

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
        {0, "empty.txt", "2024-01-02 03:04:05", "Size: 0 bytes", "Name: empty.txt", "Modified: 2024-01-02 03:04:05"},
        {2, "two.txt", "2024-01-02 03:04:05", "Size: 2 bytes", "Name: two.txt", "Modified: 2024-01-02 03:04:05"},
        // From 1 KiB on, the exact count beside the unit.
        {1024, "k.bin", "2024-01-02 03:04:05", "Size: 1.00 KiB (1,024 bytes)", "Name: k.bin",
         "Modified: 2024-01-02 03:04:05"},
        {1048575, "a.bin", "2024-01-02 03:04:05", "Size: 1023 KiB (1,048,575 bytes)", "Name: a.bin",
         "Modified: 2024-01-02 03:04:05"},
        {1048576, "b.bin", "", "Size: 1.00 MiB (1,048,576 bytes)", "Name: b.bin", "Modified: <unknown>"},
        {uint64_t{5} << 30, "", "2024-01-02 03:04:05", "Size: 5.00 GiB (5,368,709,120 bytes)", "Name: <unknown>",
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

// The turning icon stands where no text is, at the smallest window the
// program allows and larger, with lines longer than any window: a long
// path on the result line wraps, a signer line with a long user ID scrolls
// in its own field, a long name wraps.
TEST_F(MainWindow, IconCoversNoTextAndNoTextLeavesTheWindow) {
    const std::string path =
        "/home/alex/Downloads/debian-12.5.0-amd64-netinst with a much longer name than fits/"
        "firmware-and-everything-else-included-for-the-installer.iso";
    const std::string signer =
        "Key fingerprint 4D64 FEC1 19C2 0290 67D6  E791 F8D2 585B 8783 D481, user ID: Debian Stable Release Key "
        "(12/bookworm) <debian-release@lists.debian.org>";
    const ImVec2 sizes[] = {ImVec2(kMinimumWindowWidth, kMinimumWindowHeight), ImVec2(800, 600), ImVec2(1200, 800),
                            ImVec2(1920, 1080)};
    const ImU32 amber = packed(kResultAmber);
    for (const ImVec2 size : sizes) {
        SCOPED_TRACE(std::to_string(static_cast<int>(size.x)) + " x " + std::to_string(static_cast<int>(size.y)));
        ImGui::GetIO().DisplaySize = size;
        fileMeta.valid = true;
        fileMeta.name = "firmware-and-everything-else-included-for-the-installer with a long name as well.iso";
        fileMeta.size = 658505728;
        fileMeta.modified = "2024-02-10 12:00:00";
        outputMessage = "File selected: " + path;
        outputDetail = signer;
        lastResult = kNoVerdict;
        for (int i = 0; i < 3; ++i) ui.frame();

        // The window scrolls where it is lower than what it holds: looked at
        // from its top, then scrolled to its end.
        std::string resultLine;
        for (const bool scrolled : {false, true}) {
            ui.moveMouse(ImVec2(size.x / 2, size.y / 2));
            ui.wheel(scrolled ? -100.0f : 100.0f);
            ui.frame();
            const IconSquare square = iconSquare();
            ASSERT_EQ(square.side, 200.0f);
            const float lineHeight = ImGui::GetFontSize();
            for (const DrawnText& t : ui.texts()) {
                const float right = t.pos.x + ImGui::CalcTextSize(t.text.c_str()).x;
                const bool apart = right <= square.x || t.pos.x >= square.x + square.side ||
                                   t.pos.y + lineHeight <= square.y || t.pos.y >= square.y + square.side;
                EXPECT_TRUE(apart) << "[" << t.text << "] under the icon";
                EXPECT_LE(right, size.x) << "[" << t.text << "] runs past the window's edge";
                if (scrolled && t.colour == amber) resultLine += t.text;
            }
        }
        // The wrapped result line, read across its lines, is the sentence.
        std::string sentence = outputMessage;
        for (std::string* text : {&sentence, &resultLine}) {
            text->erase(std::remove(text->begin(), text->end(), ' '), text->end());
        }
        EXPECT_EQ(resultLine, sentence) << ui.dump();
        // The whole signer line is in its field, which copies it whole.
        ImGui::SetClipboardText("");
        const DrawnText* start = nullptr;
        const std::vector<DrawnText> texts = ui.texts();
        for (const DrawnText& t : texts) {
            if (t.text.rfind("Key fingerprint", 0) == 0) start = &t;
        }
        ASSERT_NE(start, nullptr) << ui.dump();
        const ImVec2 into(start->pos.x + 4, start->pos.y + ImGui::GetFontSize() / 2);
        ui.click(into);
        ui.pressKey(ImGuiKey_A, true);
        ui.pressKey(ImGuiKey_C, true);
        EXPECT_STREQ(ImGui::GetClipboardText(), signer.c_str());
        ui.click(ImVec2(size.x - 2, size.y - 2));
        ui.wheel(100.0f);
    }
}

}  // namespace

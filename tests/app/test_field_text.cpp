// Text pasted into the window's fields is compared as it was pasted, even
// where ImGui's 16-bit copy of the field holds U+FFFD instead of a
// character beyond U+FFFF.
#include <gtest/gtest.h>
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "field_text.h"
#include "globals.h"
#include "gui_harness.h"
#include "temp_dir.h"
#include "verifier.h"

namespace {

// SHA-256 of "abc".
const char* const kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class FieldText : public ApplicationStateTest {
public:
    void SetUp() override {
        ApplicationStateTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        ui.frame();
        ui.clickText("Hash Verification");
    }
    void TearDown() override { SDL_Quit(); }

    // Into the digest field, right of any text, so the caret lands at its end.
    void clickDigestField() {
        const DrawnText* label = nullptr;
        for (const char* name : {"MD5", "SHA-1", "SHA-256", "SHA-512"}) {
            if (label == nullptr) label = ui.findText(std::string("Expected ") + name + " Hash");
        }
        ASSERT_NE(label, nullptr) << ui.dump();
        ui.click(ImVec2(900.0f, label->pos.y + ImGui::GetTextLineHeightWithSpacing() + 8.0f));
    }
    void paste(const std::string& text) {
        ImGui::SetClipboardText(text.c_str());
        ui.pressKey(ImGuiKey_V, true);
    }
    void leaveField() { ui.click(ImVec2(1100, 780)); }

    TempDir dir;
    GuiHarness ui;
};

// A sha256sum line for the selected file, whose name has characters beyond
// U+FFFF: its name is the file's own, so no warning, and its digest matches.
TEST_F(FieldText, PastedChecksumLineIsForTheFileItNames) {
    const struct {
        const char* what;
        const char* name;
    } cases[] = {
        {"emoji", u8"party \U0001F389.txt"},
        {"supplementary ideographs", u8"\U00020000\U0002A6D6 notes.txt"},
        {"emoji between BMP letters", u8"a\U0001F600\u00E9\U0001F603b.txt"},
        {"no character beyond U+FFFF", u8"發佈說明.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write(c.name, "abc");
        selectFile(path, SelectedBy::Drop);
        std::memset(expectedHash, 0, sizeof expectedHash);
        ui.frame();

        const std::string line = std::string(kAbcSha256) + "  " + c.name;
        clickDigestField();
        paste(line + "\n");
        leaveField();
        EXPECT_EQ(exactText(expectedHash), line);
        for (const DrawnText& t : ui.texts()) {
            EXPECT_EQ(t.text.find("This line is for"), std::string::npos) << ui.dump();
        }
        ui.clickText("Verify Hash");
        EXPECT_EQ(lastResult, resultCode(VerificationStatus::Success)) << outputMessage;
    }
}

// Edits before, after and over pasted text keep the characters they did
// not touch; what the program writes into the field itself is taken as it
// is.
TEST_F(FieldText, EditsKeepThePastedCharactersAroundThem) {
    std::memset(expectedHash, 0, sizeof expectedHash);
    ui.frame();
    clickDigestField();
    const struct {
        const char* what;
        void (*act)(FieldText&);
        const char* holds;
    } steps[] = {
        {"paste into the empty field", [](FieldText& t) { t.paste(u8"a\U0001F600b"); }, u8"a\U0001F600b"},
        {"type at the end", [](FieldText& t) { t.ui.type("c"); }, u8"a\U0001F600bc"},
        {"delete the first character",
         [](FieldText& t) {
             t.ui.pressKey(ImGuiKey_Home);
             t.ui.pressKey(ImGuiKey_Delete);
         },
         u8"\U0001F600bc"},
        {"paste over everything",
         [](FieldText& t) {
             t.ui.pressKey(ImGuiKey_A, true);
             t.paste(u8"x\U0001F603y\n");
         },
         u8"x\U0001F603y"},
        // ImGui's copy reads "x\uFFFD\uFFFDy" either way: the cursor tells
        // which of the two is the new one.
        {"paste beside a character like it",
         [](FieldText& t) {
             t.ui.pressKey(ImGuiKey_Home);
             t.ui.pressKey(ImGuiKey_RightArrow);
             t.paste(u8"\U0001F600");
         },
         u8"x\U0001F600\U0001F603y"},
        {"backspace over a pasted emoji",
         [](FieldText& t) { t.ui.pressKey(ImGuiKey_Backspace); }, u8"x\U0001F603y"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(*this);
        EXPECT_EQ(exactText(expectedHash), s.holds);
    }
    leaveField();
    std::strcpy(expectedHash, "typed by the program");
    EXPECT_EQ(exactText(expectedHash), "typed by the program");
}

// A key and a signature in a folder whose name has an emoji, their paths
// pasted into the signature tab's fields: the files are found and the
// signature checks out.
TEST_F(FieldText, PastedPathsOpenTheirFiles) {
    const std::string fixtures = QV_TESTS_DIR "/fixtures/known_answers/";
    const std::string folder = dir.file(u8"keys \U0001F511");
    std::filesystem::create_directory(folder);
    const std::string key = folder + "/public.pem", signature = folder + u8"/data \U0001F4DD.sig";
    std::filesystem::copy_file(fixtures + "ed25519/public.pem", key);
    std::filesystem::copy_file(fixtures + "ed25519/data.sig", signature);
    selectFile(fixtures + "data.txt", SelectedBy::Browse);

    ui.clickText("Signature Verification");
    std::vector<Box> fields = ui.quadsOfColour(packed(ImGui::GetStyle().Colors[ImGuiCol_FrameBg]));
    ASSERT_EQ(fields.size(), 2u);
    std::sort(fields.begin(), fields.end(), [](const Box& a, const Box& b) { return a.min.y < b.min.y; });
    const std::string paths[] = {key, signature};
    for (int i = 0; i < 2; ++i) {
        ui.click(ImVec2(fields[i].max.x - 20, (fields[i].min.y + fields[i].max.y) * 0.5f));
        ui.pressKey(ImGuiKey_A, true);
        paste(paths[i]);
        leaveField();
    }
    ui.clickText("Verify Signature");
    EXPECT_EQ(lastResult, resultCode(VerificationStatus::Success)) << outputMessage;
}

}  // namespace

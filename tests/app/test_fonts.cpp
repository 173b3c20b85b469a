// The font atlas, through the window's UI: names in other scripts are drawn
// with their own glyphs, added from the system's fonts when a name needs
// them; a character no font has, and one beyond U+FFFF, is drawn as a box.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <string>

#include "globals.h"
#include "gui_harness.h"
#include "temp_dir.h"

namespace {

class Fonts : public ApplicationStateTest {
protected:
    // The name as File Information draws it, after the frame in which it
    // first appeared and the one after the atlas was rebuilt.
    void selectAndDraw(const std::string& name) {
        const std::string path = dir.write(name, "bytes");
        selectFile(path, SelectedBy::Drop);
        ui.frame();
        ui.frame();
    }
    static bool inAtlas(char32_t c) {
        return ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
    }

    TempDir dir;
    GuiHarness ui;
};

// Every script of the names people download: each name is drawn with a
// glyph of its own for every character, read back from the atlas as the
// characters it was given.
TEST_F(Fonts, NamesInOtherScriptsAreDrawnWithTheirOwnGlyphs) {
    const struct {
        const char* script;
        const char* name;
    } cases[] = {
        {"Chinese", u8"发布说明.txt"},
        {"Japanese", u8"リリースノート.txt"},
        {"Korean", u8"릴리스 노트.txt"},
        {"Cyrillic", u8"Отчёт_2024.pdf"},
        {"Greek", u8"Αναφορά.pdf"},
        {"Arabic", u8"تقرير.png"},
        {"Hebrew", u8"דוח.png"},
        {"Latin beyond Latin-1", u8"Łódź – Ősz.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        selectAndDraw(c.name);
        EXPECT_TRUE(ui.shows(std::string("Name: ") + c.name)) << ui.dump();
    }
}

// A character no installed font has (a private-use one) and one ImGui
// cannot hold at all (an emoji beyond U+FFFF) are drawn as the box glyph, a
// hollow rectangle in the atlas, never as "?".
TEST_F(Fonts, CharacterNoFontHasIsABox) {
    const struct {
        const char* what;
        const char* name;
        const char* drawn;
    } cases[] = {
        {"private use", u8"\uE000.txt", u8"\uFFFD.txt"},
        {"emoji", u8"party \U0001F389.txt", u8"party \uFFFD.txt"},
        {"supplementary ideograph", u8"\U00020000\U00020001.txt", u8"\uFFFD\uFFFD.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        selectAndDraw(c.name);
        EXPECT_TRUE(ui.shows(std::string("Name: ") + c.drawn)) << ui.dump();
    }

    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    const ImFontGlyph* box = font->FindGlyphNoFallback(IM_UNICODE_CODEPOINT_INVALID);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(font->FallbackGlyph, box);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    const int x0 = static_cast<int>(box->U0 * width + 0.5f), x1 = static_cast<int>(box->U1 * width + 0.5f);
    const int y0 = static_cast<int>(box->V0 * height + 0.5f), y1 = static_cast<int>(box->V1 * height + 0.5f);
    ASSERT_GT(x1 - x0, 2);
    ASSERT_GT(y1 - y0, 2);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const bool edge = x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1;
            EXPECT_EQ(pixels[y * width + x], edge ? 0xFF : 0x00) << "at " << x - x0 << ", " << y - y0;
        }
    }
}

// Start-up draws ASCII only and reads no font file: the atlas holds
// ImGui's own font alone until a name needs another, and then only the
// characters that name needs.
TEST_F(Fonts, FontsAreReadOnlyWhenANameNeedsThem) {
    for (int i = 0; i < 3; ++i) ui.frame();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    EXPECT_EQ(atlas->ConfigData.Size, 1);
    EXPECT_FALSE(inAtlas(U'说'));

    selectAndDraw(u8"说明.txt");
    EXPECT_GT(atlas->ConfigData.Size, 1);
    EXPECT_TRUE(inAtlas(U'说'));
    EXPECT_TRUE(inAtlas(U'明'));
    EXPECT_FALSE(inAtlas(U'发'));
}

}  // namespace

// The system's fonts, asked which of them draw a set of characters: the
// fonts the install scripts put there (DejaVu, WenQuanYi Micro Hei), found
// through fontconfig, and under wine through the registry's font list, where
// wine names the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "system_fonts.h"

namespace {

bool covered(const std::vector<SystemFont>& fonts, char32_t c) {
    return std::any_of(fonts.begin(), fonts.end(), [c](const SystemFont& f) {
        return std::find(f.covers.begin(), f.covers.end(), c) != f.covers.end();
    });
}

// The scripts the program promises to draw, asked one at a time and all
// together: each is found in a font file that is there.
TEST(SystemFonts, EveryPromisedScriptHasAFont) {
    const struct {
        const char* script;
        char32_t c;
    } cases[] = {
        {"Greek", U'Ω'},  {"Cyrillic", U'Ж'},      {"Hebrew", U'ש'}, {"Arabic", U'ق'},
        {"Chinese", U'说'}, {"Japanese kana", U'リ'}, {"Korean", U'한'},
    };
    std::vector<char32_t> all;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        all.push_back(c.c);
        const std::vector<SystemFont> fonts = systemFontsFor({c.c});
        ASSERT_FALSE(fonts.empty());
        EXPECT_TRUE(covered(fonts, c.c));
        for (const SystemFont& f : fonts) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(f.path))) << f.path;
            EXPECT_GE(f.faceIndex, 0);
        }
    }
    // Together: every character drawn, and no font listed that adds nothing
    // to the fonts before it.
    const std::vector<SystemFont> fonts = systemFontsFor(all);
    std::set<char32_t> drawn;
    for (const SystemFont& f : fonts) {
        const bool addsOne = std::any_of(f.covers.begin(), f.covers.end(), [&](char32_t c) { return !drawn.count(c); });
        EXPECT_TRUE(addsOne) << f.path;
        for (char32_t c : f.covers) {
            EXPECT_NE(std::find(all.begin(), all.end(), c), all.end()) << "not asked for: " << static_cast<unsigned>(c);
            drawn.insert(c);
        }
    }
    for (char32_t c : all) EXPECT_TRUE(drawn.count(c)) << static_cast<unsigned>(c);
}

// A character no font draws (a private-use one) is in no font's list, and
// asking for nothing reads nothing.
TEST(SystemFonts, CharactersNoFontDrawsAreInNone) {
    EXPECT_TRUE(systemFontsFor({}).empty());
    EXPECT_TRUE(systemFontsFor({U'\uE000'}).empty());
    const std::vector<SystemFont> fonts = systemFontsFor({U'\uE000', U'Ж'});
    EXPECT_TRUE(covered(fonts, U'Ж'));
    EXPECT_FALSE(covered(fonts, U'\uE000'));
}

}  // namespace

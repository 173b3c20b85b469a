#include "fonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <deque>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "system_fonts.h"

// A private instance of the TrueType reader ImGui builds its atlas with (its
// header, as the library ships it, compiled here static), to
// check a system font before the atlas takes it: ImGui asserts (and ends
// the program) on a face it cannot read.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <imstb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// What ImGui makes of a character beyond U+FFFF, and (being in the atlas)
// what it draws for any character it has no glyph for: the box.
constexpr ImWchar kBox = IM_UNICODE_CODEPOINT_INVALID;
// The box in ImGui's 13-pixel default font, whose characters advance 7
// pixels: as tall as a capital letter with its descender room, one pixel
// apart from its neighbours.
constexpr int kBoxWidth = 6;
constexpr int kBoxHeight = 10;
constexpr float kBoxTop = 2.0f;
constexpr float kBoxAdvance = 7.0f;
// No font file is that large; a file that claims to be is not read.
constexpr std::streamoff kLargestFontFile = 64 << 20;

// A system font in the atlas, merged into ImGui's default font.
struct Source {
    std::string path;
    int face = 0;
    void* data = nullptr;  // the file, owned by the atlas once added
    int size = 0;
    stbtt_fontinfo info{};
    std::set<ImWchar> taken;      // the characters the atlas takes from it
    std::vector<ImWchar> ranges;  // the same as ImGui's zero-ended range list
    int configIndex = -1;         // its entry in the atlas's ConfigData, once added
};

struct FontState {
    ImGuiContext* context = nullptr;
    int boxRect = -1;
    // The atlas keeps pointers to each source's ranges: a deque leaves its
    // elements where they are as it grows.
    std::deque<Source> sources;
    std::set<char32_t> lookedFor;  // asked of the system once, found or not
    std::set<char32_t> missing;    // drawn without a glyph, not looked for yet
    bool capturing = false;
};
FontState state;

// Builds the atlas, then paints the box into it: ImGui leaves the rectangle
// of a glyph of our own blank.
void buildAtlas(ImFontAtlas* atlas) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas->GetTexDataAsAlpha8(&pixels, &width, &height);
    const ImFontAtlasCustomRect* box = atlas->GetCustomRectByIndex(state.boxRect);
    if (pixels == nullptr || box == nullptr || !box->IsPacked()) return;
    for (int y = 0; y < box->Height; ++y) {
        for (int x = 0; x < box->Width; ++x) {
            const bool edge = x == 0 || y == 0 || x == box->Width - 1 || y == box->Height - 1;
            pixels[(box->Y + y) * width + box->X + x] = edge ? 0xFF : 0x00;
        }
    }
}

// The file read into memory the atlas can own, if it holds the face in a form
// the atlas can read.
bool load(Source& source) {
    std::ifstream in(source.path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kLargestFontFile) return false;
    source.size = static_cast<int>(size);
    source.data = IM_ALLOC(static_cast<size_t>(size));
    in.seekg(0);
    const auto* bytes = static_cast<const unsigned char*>(source.data);
    const bool read = static_cast<bool>(in.read(static_cast<char*>(source.data), size));
    const int offset = read ? stbtt_GetFontOffsetForIndex(bytes, source.face) : -1;
    if (offset < 0 || stbtt_InitFont(&source.info, bytes, offset) == 0) {
        IM_FREE(source.data);
        source.data = nullptr;
        return false;
    }
    return true;
}

Source* sourceOf(const std::string& path, int face) {
    for (Source& s : state.sources) {
        if (s.path == path && s.face == face) return &s;
    }
    return nullptr;
}

// ImGui's range list: first and last of each run of consecutive characters.
void makeRanges(Source& source) {
    source.ranges.clear();
    for (ImWchar c : source.taken) {
        if (!source.ranges.empty() && source.ranges.back() + 1 == c) {
            source.ranges.back() = c;
        } else {
            source.ranges.push_back(c);
            source.ranges.push_back(c);
        }
    }
    source.ranges.push_back(0);
}

void rebuildAtlas() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    const float size = atlas->Fonts[0]->FontSize;
    for (Source& source : state.sources) {
        makeRanges(source);
        if (source.configIndex >= 0) {
            atlas->ConfigData[source.configIndex].GlyphRanges = source.ranges.data();
            continue;
        }
        ImFontConfig config;
        config.MergeMode = true;
        config.FontNo = source.face;
        config.PixelSnapH = true;
        atlas->AddFontFromMemoryTTF(source.data, source.size, size, &config, source.ranges.data());
        source.configIndex = atlas->ConfigData.Size - 1;
    }
    atlas->ClearTexData();
    buildAtlas(atlas);
}

}  // namespace

void setUpFonts() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // A new context has a new atlas: nothing of an earlier one holds.
    state = FontState();
    state.context = ImGui::GetCurrentContext();
    ImFont* font = atlas->Fonts.empty() ? atlas->AddFontDefault() : atlas->Fonts[0];
    state.boxRect = atlas->AddCustomRectFontGlyph(font, kBox, kBoxWidth, kBoxHeight, kBoxAdvance, ImVec2(0, kBoxTop));
    atlas->ClearTexData();
    buildAtlas(atlas);
}

bool addMissingGlyphs() {
    if (state.missing.empty() || ImGui::GetCurrentContext() != state.context) return false;
    const std::vector<char32_t> wanted(state.missing.begin(), state.missing.end());
    state.missing.clear();
    state.lookedFor.insert(wanted.begin(), wanted.end());
    std::set<char32_t> left(wanted.begin(), wanted.end());

    bool changed = false;
    for (const SystemFont& font : systemFontsFor(wanted)) {
        Source fresh;
        Source* source = sourceOf(font.path, font.faceIndex);
        if (source == nullptr) {
            fresh.path = font.path;
            fresh.face = font.faceIndex;
            if (!load(fresh)) continue;
            source = &fresh;
        }
        // What the system says a font draws, its character map must agree to.
        bool took = false;
        for (char32_t c : font.covers) {
            if (left.count(c) == 0 || stbtt_FindGlyphIndex(&source->info, static_cast<int>(c)) == 0) continue;
            source->taken.insert(static_cast<ImWchar>(c));
            left.erase(c);
            took = true;
        }
        changed = changed || took;
        if (source != &fresh) continue;
        if (took) {
            state.sources.push_back(fresh);
        } else {
            IM_FREE(fresh.data);
        }
    }
    if (changed) rebuildAtlas();
    return changed;
}

// ImGui's text log sees every text a window draws; kept in memory while the
// window is built, it is read before the window ends (which ends the log).
void beginTextCapture() {
    state.capturing = !GImGui->LogEnabled;
    if (state.capturing) ImGui::LogToBuffer(0);
}

void endTextCapture() {
    if (!state.capturing) return;
    state.capturing = false;
    ImGuiContext& g = *GImGui;
    const ImFont* font = g.IO.Fonts->Fonts[0];
    const char* text = g.LogBuffer.begin();
    const char* end = g.LogBuffer.end();
    while (text < end) {
        unsigned int c = 0;
        text += ImTextCharFromUtf8(&c, text, end);
        // ASCII is always there; the box stands for what cannot be in the atlas.
        if (c < 0x80 || c == kBox || c > IM_UNICODE_CODEPOINT_MAX) continue;
        if (font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr || state.lookedFor.count(c) != 0) continue;
        state.missing.insert(c);
    }
    ImGui::LogFinish();
}

// Fonts found through fontconfig, as every Linux desktop finds them.
#include "system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>
#include <set>

namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct CharSetFree {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// The formats the font atlas can read: TrueType outlines and OpenType's CFF
// ones. Bitmap and Type 1 fonts, which fontconfig lists too, cannot be used.
bool readableFormat(FcPattern* font) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
    const char* f = reinterpret_cast<const char*>(format);
    return std::strcmp(f, "TrueType") == 0 || std::strcmp(f, "CFF") == 0;
}

}  // namespace

std::vector<SystemFont> systemFontsFor(const std::vector<char32_t>& characters) {
    std::vector<SystemFont> found;
    if (characters.empty() || FcInit() == FcFalse) return found;

    // Sorted as a plain sans-serif text asks for them (the desktop's own
    // choice first), then by how much of the set each covers.
    std::unique_ptr<FcPattern, PatternFree> pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    std::unique_ptr<FcCharSet, CharSetFree> wanted(FcCharSetCreate());
    if (!pattern || !wanted) return found;
    for (char32_t c : characters) FcCharSetAddChar(wanted.get(), c);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetFree> sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted) return found;

    std::set<char32_t> drawn;
    for (int i = 0; i < sorted->nfont && drawn.size() < characters.size(); ++i) {
        FcPattern* font = sorted->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        if (!readableFormat(font) || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) {
            continue;
        }
        SystemFont entry;
        bool addsOne = false;
        for (char32_t c : characters) {
            if (FcCharSetHasChar(charset, c) == FcFalse) continue;
            entry.covers.push_back(c);
            addsOne = addsOne || drawn.count(c) == 0;
        }
        if (!addsOne) continue;
        drawn.insert(entry.covers.begin(), entry.covers.end());
        entry.path = reinterpret_cast<const char*>(file);
        int index = 0;
        // The upper bits name an instance of a variable font; the face is below.
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) entry.faceIndex = index & 0xFFFF;
        found.push_back(std::move(entry));
    }
    return found;
}

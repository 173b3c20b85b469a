#pragma once
// The fonts the system has, asked which of them draw a given set of
// characters: the window's own font draws ASCII and Latin-1 only.

#include <string>
#include <vector>

struct SystemFont {
    std::string path;   // the font file, as the system names it
    int faceIndex = 0;  // the face within a collection (.ttc); 0 for a single font
    // Those of the asked characters the system says this face draws, in the
    // order they were asked.
    std::vector<char32_t> covers;
};

// The system's scalable fonts (TrueType or OpenType) that draw some of the
// given characters, best first: each font listed draws at least one that no
// font before it draws. Characters that no font draws are in none; nothing is
// listed when the system has no font list at all. Reads the system's font
// configuration the first time it is asked, never before.
std::vector<SystemFont> systemFontsFor(const std::vector<char32_t>& characters);

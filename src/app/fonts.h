#pragma once
// The font atlas: ImGui's own font draws ASCII and Latin-1; the glyphs that
// any other text the window draws needs (a file name in Chinese, a path in
// Cyrillic, a signer's name in Arabic) are added from the system's fonts the
// first time such a text is drawn. A character no font draws, and one beyond
// U+FFFF (ImGui keeps 16-bit characters), is drawn as a hollow box.

// Makes the atlas of a new ImGui context: ImGui's default font with the box
// glyph, built. No system font is looked for here. Call once after
// ImGui::CreateContext, before the renderer makes its font texture.
void setUpFonts();

// Around a window's content, right after its ImGui::Begin and right before
// its ImGui::End: every text drawn in between is read for characters the
// atlas lacks.
void beginTextCapture();
void endTextCapture();

// Between frames (after ImGui::Render, before the next NewFrame): adds to the
// atlas, from the system's fonts, the characters the last frames drew
// without a glyph, and builds it anew. True when the atlas changed: the
// renderer's font texture must then be made again, and the next frame draws
// the new glyphs. Each character is looked for once: one that no font draws
// stays a box.
bool addMissingGlyphs();

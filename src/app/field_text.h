#pragma once
// Text fields whose text the program compares, kept exactly as pasted.
//
// ImGui 1.86 edits a field's text as 16-bit characters, so a character
// beyond U+FFFF pasted into a field (an emoji, an ideograph of the
// supplementary planes) is written back to the field as U+FFFD: a pasted
// checksum line would then name another file than the one it is for. The
// field shows what ImGui keeps; the program reads the field's exact text.

#include <imgui.h>

#include <cstddef>
#include <string>

// Has ImGui's clipboard reader remember the text each paste reads. Call once
// per context, after the platform back end has set its reader.
void keepPastedText();

// ImGui::InputTextWithHint (hint may be null) over a field whose exact text
// is kept: the same arguments and the same result.
bool exactInputText(const char* label, const char* hint, char* buf, size_t size, ImGuiInputTextFlags flags = 0,
                    ImGuiInputTextCallback callback = nullptr, void* userData = nullptr);

// The field's text as it was given: where a paste into it lost characters,
// the pasted ones. Text the program put there itself (Browse, a reset) is
// the field's own.
std::string exactText(const char* buf);

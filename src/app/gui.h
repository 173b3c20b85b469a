#pragma once
// The one full-window user interface, rebuilt every frame.

#include <string>

#include "icon_view.h"

// Call between ImGui::NewFrame and ImGui::Render.
void showQuorvantaGUI();

// Where the last frame laid the turning icon's square: the drop zone's
// right end, which holds no text.
IconSquare iconSquare();

// A file dropped at (x, y), in window coordinates, onto a field of the last
// frame that takes drops fills that field, as choosing it with the field's
// Browse does; false when no such field is there, and the file is then the
// one to check. Call between frames.
bool dropIntoField(float x, float y, const std::string& path);

#pragma once
// The one full-window user interface, rebuilt every frame.

// Call between ImGui::NewFrame and ImGui::Render.
void showQuorvantaGUI();

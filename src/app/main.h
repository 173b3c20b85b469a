#pragma once
// The application shell: start-up, frame loop and shutdown live in SDL_main.

#include <SDL.h>

// The program's own handling of one event, after ImGui has seen it: a quit
// request sets quit, a dropped item becomes the selected file.
void handleEvent(const SDL_Event& event, bool& quit);

// Begins the frame with both back ends and builds the user interface into
// ImGui's draw data; nothing is drawn yet.
void buildUserInterface();

// The built user interface, drawn over a cleared window of the given size.
void drawUserInterface(int width, int height);

// The drawing of one frame: the user interface, then the icon over it, its
// rotation advanced by deltaTime seconds.
void drawFrame(int width, int height, float deltaTime, float& angle);

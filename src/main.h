#pragma once
// The application shell: start-up, frame loop and shutdown live in SDL_main.

#include <SDL.h>

// The program's own handling of one event, after ImGui has seen it: a quit
// request sets quit, a dropped item becomes the selected file.
void handleEvent(const SDL_Event& event, bool& quit);

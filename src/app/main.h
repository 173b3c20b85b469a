#pragma once
// The application shell: start-up, frame loop and shutdown live in SDL_main.

#include <SDL.h>

// The smallest window the program lets itself be made: the drop zone's
// caption and Browse stay clear of the icon beside them.
constexpr int kMinimumWindowWidth = 640;
constexpr int kMinimumWindowHeight = 420;

// The program's own handling of one event, after ImGui has seen it: a quit
// request sets quit; a dropped item fills the field under the pointer if
// that field takes drops, and becomes the selected file anywhere else.
void handleEvent(const SDL_Event& event, bool& quit);

// The handling of one event while a check runs, and of those left when it
// ends: the window's close request (which also stops the check), window
// events, mouse presses for the Cancel button (every other widget is
// disabled meanwhile), key releases, and Escape, which stops the check.
// Drops, typing, other keys and the wheel are dropped.
void handleEventDuringCheck(const SDL_Event& event, bool& quit);

// Every event waiting, handled as above: at each turn of a check, with or
// without a progress frame.
void takeEventsDuringCheck(bool& quit);

// After a check: the events made during it are handled as above, and a mouse
// button still held from it is taken as up until it is let go.
void endOfCheck(bool& quit);

// Begins the frame with both back ends and builds the user interface into
// ImGui's draw data; nothing is drawn yet.
void buildUserInterface();

// The built user interface, drawn over a cleared window of the given size.
void drawUserInterface(int width, int height);

// The drawing of one frame: the user interface, then the icon over it, its
// rotation advanced by deltaTime seconds.
void drawFrame(int width, int height, float deltaTime, float& angle);

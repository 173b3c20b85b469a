#pragma once
// Keys and typed text held for ImGui, which looks at each key once a frame:
// a key pressed and let go between two frames would never be seen down, and
// Ctrl+A before typing would be lost on a slow frame. Each frame takes the
// events in order, up to the first that would change again a key ImGui acts
// on already changed in it; the rest wait for the next frame. Letters typed
// plainly and the modifiers never wait: ImGui queues the characters, and
// each key's event carries the modifiers it was pressed with.
// Mouse buttons are not held: ImGui's SDL back end already keeps a press
// that is let go before the frame.

#include <SDL.h>

#include <deque>

class InputQueue {
public:
    // Takes a key or text event; false for any other, which is not its own.
    bool take(const SDL_Event& event);

    // Hands ImGui this frame's share. Call before the frame begins.
    void feed();

    // Hands ImGui everything still held, at once: no frame follows for a
    // while (a check is about to run), and a key must not stay down.
    void settle();

    bool empty() const { return held_.empty(); }

private:
    void apply(const SDL_Event& event);

    std::deque<SDL_Event> held_;
};

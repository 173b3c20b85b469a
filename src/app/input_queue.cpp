#include "input_queue.h"

#include <imgui.h>

#include <bitset>

namespace {

bool isModifier(SDL_Scancode scancode) { return scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI; }

bool typesNoCharacter(SDL_Keycode code) {
    return code < 0x20 || code == SDLK_DELETE || (code & SDLK_SCANCODE_MASK) != 0;
}

// A key ImGui acts on when it goes down: one that types no character (the
// modifiers aside, which only change what the others do), or any key with
// Ctrl, Alt or the logo key held. Text typed after such a key in one frame
// would reach a field before it (ImGui takes a frame's characters first), so
// the text waits for the next frame.
bool actsOnDown(const SDL_KeyboardEvent& key) {
    if (isModifier(key.keysym.scancode)) return false;
    return typesNoCharacter(key.keysym.sym) || (key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
}

// Whether ImGui must see this change of a key before the key changes again:
// a key it acts on. A letter typed plainly only brings its character, which
// ImGui queues itself, and a modifier only the state the other keys are read
// with: their changes need not wait, so typing, capitals included, goes as
// fast as before.
bool mustBeSeen(const SDL_KeyboardEvent& key) {
    if (isModifier(key.keysym.scancode)) return false;
    return typesNoCharacter(key.keysym.sym) || (key.type == SDL_KEYDOWN && actsOnDown(key));
}

}  // namespace

bool InputQueue::take(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            // The system's own repeats of a held key change nothing ImGui
            // sees; ImGui repeats a held key itself, after its delay.
            if (event.key.repeat != 0) return true;
            [[fallthrough]];
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            held_.push_back(event);
            return true;
        default:
            return false;
    }
}

void InputQueue::apply(const SDL_Event& event) {
    ImGuiIO& io = ImGui::GetIO();
    if (event.type == SDL_TEXTINPUT) {
        io.AddInputCharactersUTF8(event.text.text);
        return;
    }
    const int key = event.key.keysym.scancode;
    if (key >= 0 && key < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[key] = event.type == SDL_KEYDOWN;
    // The modifiers as they were with this event, not as they are now.
    const Uint16 mod = event.key.keysym.mod;
    io.KeyShift = (mod & KMOD_SHIFT) != 0;
    io.KeyCtrl = (mod & KMOD_CTRL) != 0;
    io.KeyAlt = (mod & KMOD_ALT) != 0;
#ifdef _WIN32
    io.KeySuper = false;
#else
    io.KeySuper = (mod & KMOD_GUI) != 0;
#endif
}

void InputQueue::feed() {
    std::bitset<SDL_NUM_SCANCODES> seen;  // changed in this frame, to be seen before they change again
    bool actingKeyDown = false;
    while (!held_.empty()) {
        const SDL_Event& event = held_.front();
        if (event.type == SDL_TEXTINPUT) {
            if (actingKeyDown) break;
        } else {
            const int key = event.key.keysym.scancode;
            const bool known = key >= 0 && key < SDL_NUM_SCANCODES;
            if (known && seen.test(static_cast<size_t>(key))) break;
            // ImGui reads the modifiers once a frame: after a key it acts on,
            // they stay as that key found them (Ctrl let go before the A of
            // Ctrl+A, as xdotool lets go, waits for the next frame).
            if (actingKeyDown && isModifier(event.key.keysym.scancode)) break;
            if (known && mustBeSeen(event.key)) seen.set(static_cast<size_t>(key));
            if (event.type == SDL_KEYDOWN && actsOnDown(event.key)) actingKeyDown = true;
        }
        apply(event);
        held_.pop_front();
    }
}

void InputQueue::settle() {
    while (!held_.empty()) {
        apply(held_.front());
        held_.pop_front();
    }
}

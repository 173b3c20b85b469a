// Keys and text held for ImGui frame by frame: what each frame sees of a
// sequence of events that arrived between two frames.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <cstring>
#include <string>
#include <vector>

#include "globals.h"
#include "gui_harness.h"
#include "input_queue.h"

namespace {

// The key a US layout gives the scancodes used here; SDL's own table needs
// its video subsystem.
SDL_Keycode keycodeOf(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'a' + (code - SDL_SCANCODE_A);
    if (code == SDL_SCANCODE_BACKSPACE) return SDLK_BACKSPACE;
    if (code == SDL_SCANCODE_RETURN) return SDLK_RETURN;
    return SDL_SCANCODE_TO_KEYCODE(code);  // the modifiers
}

SDL_Event key(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = keycodeOf(code);
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
SDL_Event down(SDL_Scancode code, Uint16 mod = KMOD_NONE) { return key(SDL_KEYDOWN, code, mod); }
SDL_Event up(SDL_Scancode code, Uint16 mod = KMOD_NONE) { return key(SDL_KEYUP, code, mod); }
SDL_Event repeated(SDL_Scancode code) { return key(SDL_KEYDOWN, code, KMOD_NONE, true); }
SDL_Event text(const char* typed) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, typed);
    return e;
}

// What one frame sees: the keys down among those the case uses, whether
// Ctrl is held, and the characters typed.
struct Seen {
    std::vector<SDL_Scancode> down;
    bool ctrl;
    std::string typed;
};

Seen look(const std::vector<SDL_Scancode>& watched) {
    ImGuiIO& io = ImGui::GetIO();
    Seen seen{{}, io.KeyCtrl, ""};
    for (SDL_Scancode code : watched) {
        if (io.KeysDown[code]) seen.down.push_back(code);
    }
    for (ImWchar c : io.InputQueueCharacters) seen.typed += static_cast<char>(c);
    // The frame takes its characters.
    io.InputQueueCharacters.resize(0);
    return seen;
}

class Queue : public ApplicationStateTest {
protected:
    GuiHarness ui;
};

TEST_F(Queue, EveryTransitionReachesAFrameInOrder) {
    const SDL_Scancode A = SDL_SCANCODE_A, X = SDL_SCANCODE_X, V = SDL_SCANCODE_V, BS = SDL_SCANCODE_BACKSPACE,
                       CTRL = SDL_SCANCODE_LCTRL;
    const struct {
        const char* what;
        std::vector<SDL_Event> events;
        std::vector<SDL_Scancode> watched;
        std::vector<Seen> frames;
    } cases[] = {
        {"a press and its release between two frames",
         {down(BS), up(BS)},
         {BS},
         {{{BS}, false, ""}, {{}, false, ""}}},
        {"Ctrl+A, then a character, all between two frames",
         {down(CTRL, KMOD_LCTRL), down(A, KMOD_LCTRL), up(A, KMOD_LCTRL), up(CTRL), down(X), text("x"), up(X)},
         {A, X, CTRL},
         {{{A, CTRL}, true, ""}, {{}, false, "x"}}},
        // Ctrl let go before the A, as xdotool's key ctrl+a does.
        {"Ctrl+A with Ctrl let go first",
         {down(CTRL, KMOD_LCTRL), down(A, KMOD_LCTRL), up(CTRL), up(A)},
         {A, CTRL},
         {{{A, CTRL}, true, ""}, {{}, false, ""}}},
        // Ctrl as it was with each event, not as it is when the frame comes.
        {"Ctrl+V let go before the frame",
         {down(CTRL, KMOD_LCTRL), down(V, KMOD_LCTRL), up(V, KMOD_LCTRL), up(CTRL)},
         {V, CTRL},
         {{{V, CTRL}, true, ""}, {{}, false, ""}}},
        // A field takes a frame's characters before its keys: the text
        // waits for the frame after the key that acts.
        {"Backspace, then a character while it is held",
         {down(BS), text("y"), up(BS)},
         {BS},
         {{{BS}, false, ""}, {{}, false, "y"}}},
        // Shift only changes what is typed: capitals follow at once.
        {"capital letters",
         {down(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), down(A, KMOD_LSHIFT), text("A"), up(A, KMOD_LSHIFT),
          up(SDL_SCANCODE_LSHIFT), down(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), down(X, KMOD_LSHIFT), text("X"),
          up(X, KMOD_LSHIFT), up(SDL_SCANCODE_LSHIFT)},
         {A, X},
         {{{}, false, "AX"}}},
        // Plain typing brings only characters, which ImGui queues: nothing
        // of it waits, however fast it comes.
        {"characters typed one after the other",
         {down(A), text("a"), up(A), down(X), text("x"), up(X), down(A), text("a"), up(A)},
         {A, X},
         {{{}, false, "axa"}}},
        // The system's repeats of a held key change nothing and hold nothing up.
        {"a held key's repeats",
         {down(BS), repeated(BS), repeated(BS), up(BS)},
         {BS},
         {{{BS}, false, ""}, {{}, false, ""}}},
    };
    InputQueue queue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const SDL_Event& e : c.events) ASSERT_TRUE(queue.take(e));
        for (size_t f = 0; f < c.frames.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f + 1));
            queue.feed();
            const Seen seen = look(c.watched);
            EXPECT_EQ(seen.down, c.frames[f].down);
            EXPECT_EQ(seen.ctrl, c.frames[f].ctrl);
            EXPECT_EQ(seen.typed, c.frames[f].typed);
        }
        EXPECT_TRUE(queue.empty());
    }
}

TEST_F(Queue, OtherEventsAreNotItsOwn) {
    InputQueue queue;
    SDL_Event e{};
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL, SDL_WINDOWEVENT, SDL_DROPFILE, SDL_QUIT}) {
        e.type = type;
        EXPECT_FALSE(queue.take(e)) << type;
    }
    EXPECT_TRUE(queue.empty());
}

// Before a check, everything held reaches ImGui at once: the last state of
// every key, none left down by a release still waiting.
TEST_F(Queue, SettleHandsOverEverythingHeld) {
    InputQueue queue;
    for (const SDL_Event& e : {down(SDL_SCANCODE_RETURN), up(SDL_SCANCODE_RETURN), down(SDL_SCANCODE_A),
                               up(SDL_SCANCODE_A), text("b")}) {
        queue.take(e);
    }
    queue.settle();
    EXPECT_TRUE(queue.empty());
    const Seen seen = look({SDL_SCANCODE_RETURN, SDL_SCANCODE_A});
    EXPECT_TRUE(seen.down.empty());
    EXPECT_EQ(seen.typed, "b");
}

// Through the real window's digest field: Ctrl+A and a new digest that all
// arrive between two frames replace the old digest instead of joining it.
TEST_F(Queue, SelectAllThenTypingInOneFrameReplacesTheDigest) {
    ImGuiIO& io = ImGui::GetIO();
    // As the SDL back end maps them, ImGui's keys are SDL scancodes; the ones
    // this case does not press map to a slot nothing sets.
    for (int& slot : io.KeyMap) slot = SDL_NUM_SCANCODES - 1;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    ui.frame();
    std::strcpy(expectedHash, "0123");
    ui.frame();
    const DrawnText* field = ui.findText("0123");
    ASSERT_NE(field, nullptr) << ui.dump();
    ui.click(field->pos);
    InputQueue queue;
    for (const SDL_Event& e : {down(SDL_SCANCODE_LCTRL, KMOD_LCTRL), down(SDL_SCANCODE_A, KMOD_LCTRL),
                               up(SDL_SCANCODE_A, KMOD_LCTRL), up(SDL_SCANCODE_LCTRL), text("f"), text("e")}) {
        queue.take(e);
    }
    for (int frame = 0; frame < 4; ++frame) {
        queue.feed();
        ui.frame();
    }
    EXPECT_STREQ(expectedHash, "fe");
}

}  // namespace

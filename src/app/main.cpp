// Start-up, the frame loop and shutdown of the one window.
#include <glad/gl.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <cstdio>
#include <string>

#include "check_runner.h"
#include "executable_path.h"
#include "field_text.h"
#include "fonts.h"
#include "globals.h"
#include "gui.h"
#include "icon_view.h"
#include "input_queue.h"
#include "key_repeat.h"
#include "main.h"
#include "standard_streams.h"

namespace {

// Where the pointer is in the window, in window coordinates. SDL's drop
// event says nothing of where the drop landed, and during a drag from
// another program the window sees no motion (the drag holds the pointer):
// the system's own pointer position is asked instead, when the drop is
// handled, at most a frame after the button was let go.
bool pointerInWindow(Uint32 windowId, float& x, float& y) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (window == nullptr) return false;
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    x = static_cast<float>(globalX - windowX);
    y = static_cast<float>(globalY - windowY);
    return true;
}

}  // namespace

void handleEvent(const SDL_Event& event, bool& quit) {
    if (event.type == SDL_QUIT) {
        // Only flagged: the drain and this frame still run to their end.
        quit = true;
    }
    if (event.type == SDL_DROPFILE) {
        const std::string path = event.drop.file != nullptr ? event.drop.file : "";
        SDL_free(event.drop.file);
        // Onto a field that takes drops, it fills the field; anywhere else it
        // is the file to check.
        float x = 0, y = 0;
        if (!pointerInWindow(event.drop.windowID, x, y) || !dropIntoField(x, y, path)) {
            selectFile(path, SelectedBy::Drop);
        }
    } else if (event.type == SDL_DROPTEXT) {
        // Dragged text is not a file to check; its copy is ours to free.
        SDL_free(event.drop.file);
    }
}

namespace {
// Set when a check ends: a mouse button pressed during it counts as up until
// it is let go, or its release would click whatever it was pressed over.
bool gIgnoreHeldButtons = false;
}  // namespace

void handleEventDuringCheck(const SDL_Event& event, bool& quit) {
    switch (event.type) {
        case SDL_QUIT:
            quit = true;
            cancelCheck();
            break;
        case SDL_WINDOWEVENT:      // resize, expose, focus
        case SDL_MOUSEBUTTONDOWN:  // for the Cancel button: every other widget is disabled
        case SDL_KEYUP:            // a key held before the check must not stay down
            ImGui_ImplSDL2_ProcessEvent(&event);
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) cancelCheck();
            break;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
            SDL_free(event.drop.file);
            break;
        default:  // typing, other keys, the wheel: dropped
            break;
    }
}

void takeEventsDuringCheck(bool& quit) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEventDuringCheck(event, quit);
}

void endOfCheck(bool& quit) {
    takeEventsDuringCheck(quit);
    gIgnoreHeldButtons = true;
}

void buildUserInterface() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (gIgnoreHeldButtons) {
        ImGuiIO& io = ImGui::GetIO();
        bool held = false;
        for (bool& down : io.MouseDown) {
            held = held || down;
            down = false;
        }
        gIgnoreHeldButtons = held;
    }
    ImGui::NewFrame();
    showQuorvantaGUI();
    ImGui::Render();
}

void drawUserInterface(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void drawFrame(int width, int height, float deltaTime, float& angle) {
    drawUserInterface(width, height);
    iconViewFrame(iconSquare(), height, deltaTime, angle);
}

namespace {

// The frame's pace where the driver gives no vertical sync (software
// rendering, virtual machines): about sixty frames a second while the user
// acts. When only the icon moves, fifteen: it turns at the same speed, its
// angle driven by the frame time, and a software renderer that spends a
// hundredth of a second or more on each frame is spared most of them.
constexpr Uint64 kFramesPerSecond = 60;
constexpr Uint64 kIconOnlyFramesPerSecond = 15;
// Input makes the loop go at full pace for this long.
constexpr Uint64 kActiveMilliseconds = 1000;
// With nothing that moves on the screen, the loop waits for input instead of
// drawing; a few frames after each event let ImGui settle hover and focus,
// and while a text field has the focus, a wake-up now and then keeps its
// cursor blinking.
constexpr int kFramesAfterInput = 3;
constexpr int kCursorBlinkMilliseconds = 400;

void waitForInput() {
    if (ImGui::GetIO().WantTextInput) {
        SDL_WaitEventTimeout(nullptr, kCursorBlinkMilliseconds);
    } else {
        SDL_WaitEvent(nullptr);
    }
}

void sleepRestOfFrame(Uint64 frameStart, Uint64 framesPerSecond) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 spent = SDL_GetPerformanceCounter() - frameStart;
    const Uint64 frame = frequency / framesPerSecond;
    // A swap that waited for the vertical sync has used the frame already.
    if (spent < frame) SDL_Delay(static_cast<Uint32>((frame - spent) * 1000 / frequency));
}

// The user interface as the last whole frame drew it, kept in a texture: a
// frame in which only the icon moves copies it back instead of drawing it
// again, which costs a software renderer most of a frame. Its GL objects end
// with the context, as the icon view's do.
class UiCopy {
public:
    // The back buffer's user interface, just drawn, before the icon.
    void keep(int width, int height) {
        if (width != width_ || height != height_) {
            if (framebuffer_ == 0) {
                glGenFramebuffers(1, &framebuffer_);
                glGenTextures(1, &texture_);
            }
            glBindTexture(GL_TEXTURE_2D, texture_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
            complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            width_ = width;
            height_ = height;
        }
        kept_ = complete_;
        if (kept_) copy(0, framebuffer_);
    }
    // A frame drawn whole and not kept: what is kept is older than it.
    void forget() { kept_ = false; }
    // False when nothing of this size is kept: the frame must be drawn whole.
    bool restore(int width, int height) {
        if (!kept_ || width != width_ || height != height_) return false;
        copy(framebuffer_, 0);
        return true;
    }

private:
    void copy(GLuint from, GLuint to) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
    int width_ = -1;
    int height_ = -1;
    bool complete_ = false;
    bool kept_ = false;
};

// One whole frame: what the loop draws, and every progress frame of a check.
struct FrameLoop : ProgressFrames {
    SDL_Window* window;
    bool& quit;
    float& angle;
    UiCopy ui;
    Uint64 lastFrame = SDL_GetPerformanceCounter();

    FrameLoop(SDL_Window* w, bool& q, float& a) : window(w), quit(q), angle(a) {}

    // iconOnly: nothing but the icon can have changed since the last frame.
    void present(bool iconOnly = false) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const Uint64 now = SDL_GetPerformanceCounter();
        const float deltaTime = static_cast<float>(now - lastFrame) / static_cast<float>(SDL_GetPerformanceFrequency());
        lastFrame = now;
        if (!iconOnly || !ui.restore(w, h)) {
            buildUserInterface();
            drawUserInterface(w, h);
            // Only the turning icon, with a file chosen, draws frames of the
            // icon alone. Until then nothing is kept: the first blit makes the
            // software renderer build its copy shader, which start-up need not
            // wait for.
            if (fileMeta.valid) {
                ui.keep(w, h);
            } else {
                ui.forget();
            }
        }
        iconViewFrame(iconSquare(), h, deltaTime, angle);
        SDL_GL_SwapWindow(window);
    }

    void drawProgressFrame() override {
        takeEventsDuringCheck(quit);
        present();
    }
    void takeEvents() override { takeEventsDuringCheck(quit); }
};

}  // namespace

// Start-up failures print one line and end the program at once; nothing
// created before is torn down, the process ending releases it.
static int failStartUp(const char* what) {
    std::fprintf(stderr, "%s%s\n", what, SDL_GetError());
    std::fflush(stderr);
    return -1;
}

int SDL_main(int, char*[]) {
    platform::openStandardStreams();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return -1;

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    SDL_Window* window = SDL_CreateWindow("Quorvanta 0.9.0-beta", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          1200, 800, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) return failStartUp("Failed to create window: ");
    // Narrower than this, the drop zone's caption and Browse would reach the
    // icon beside them; lower, the window scrolls.
    SDL_SetWindowMinimumSize(window, kMinimumWindowWidth, kMinimumWindowHeight);

    SDL_GLContext glContext = SDL_GL_CreateContext(window);
    if (glContext == nullptr) return failStartUp("Failed to create GL context: ");
    // Drawn at the display's pace, not as fast as the driver returns; where
    // this is refused or not honoured, the loop sleeps instead.
    SDL_GL_SetSwapInterval(1);

    if (gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) == 0) {
        std::fprintf(stderr, "Failed to initialize GLAD\n");
        std::fflush(stderr);
        return -1;
    }

    if (!iconViewStartUp()) return -1;

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    setUpFonts();

    // ImGui keeps only the pointer, and writes the file again while its
    // context is destroyed: the text must outlive that.
    static std::string imguiIniPath;
    const std::string exeDir = GetExecutableDir();
    if (imguiIniPath.empty()) imguiIniPath = exeDir + directorySeparator() + "imgui.ini";
    ImGui::GetIO().IniFilename = imguiIniPath.c_str();
    // A key held for less than the desktop's own delay is one press.
    ImGui::GetIO().KeyRepeatDelay = static_cast<float>(keyRepeatDelaySeconds());

    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    keepPastedText();

    resetSelection();

    bool quit = false;
    float angle = 0.0f;
    FrameLoop loop(window, quit, angle);
    InputQueue keys;
    int framesSinceInput = 0;
    Uint64 lastInput = SDL_GetPerformanceCounter();
    while (!quit) {
        // Nothing moves without a file (the icon turns only for one) and with
        // no key held back for this frame: wait.
        if (!fileMeta.valid && framesSinceInput >= kFramesAfterInput && keys.empty()) waitForInput();
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        SDL_Event event;
        ++framesSinceInput;
        while (SDL_PollEvent(&event)) {
            framesSinceInput = 0;
            lastInput = frameStart;
            if (!keys.take(event)) ImGui_ImplSDL2_ProcessEvent(&event);
            handleEvent(event, quit);
        }
        const bool keysHeld = !keys.empty();
        keys.feed();

        const bool active = keysHeld ||
                            (frameStart - lastInput) * 1000 < kActiveMilliseconds * SDL_GetPerformanceFrequency();
        // A blinking text cursor needs the whole frame.
        loop.present(!active && !ImGui::GetIO().WantTextInput);
        // Glyphs a text of that frame lacked: the atlas has them now, and the
        // frames after it draw them, as after an event.
        if (addMissingGlyphs()) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
            framesSinceInput = 0;
            lastInput = frameStart;
        }
        sleepRestOfFrame(frameStart, active ? kFramesPerSecond : kIconOnlyFramesPerSecond);

        // A check asked for in this frame runs now, between two whole frames.
        if (checkRequested()) {
            // No frame takes the keys still held back until the check ends:
            // what they did happened before it, and no key stays down.
            keys.settle();
            // Progress frames must not wait for the display's sync: that time
            // would be taken from the reading.
            SDL_GL_SetSwapInterval(0);
            runRequestedCheck(loop);
            SDL_GL_SetSwapInterval(1);
            endOfCheck(quit);
            framesSinceInput = 0;
            lastInput = SDL_GetPerformanceCounter();
        }
    }

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(glContext);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

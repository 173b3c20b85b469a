#pragma once
// A real OpenGL 3.3 core context for tests: a hidden 1200 x 800 SDL window,
// with the GL functions loaded through glad. Without a DISPLAY, SDL's
// offscreen driver (Mesa's llvmpipe) serves.

#include <SDL.h>

#include <string>

class GlTestContext {
public:
    GlTestContext();
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    // Empty when the context is current and the functions are loaded.
    const std::string& error() const { return error_; }
    SDL_Window* window() const { return window_; }
    SDL_GLContext context() const { return context_; }

    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 800;

private:
    bool sdlStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string error_;
};

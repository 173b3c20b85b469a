/*
 * Brings up a hidden SDL window with an OpenGL 3.3 core context and loads the GL functions through
 * glad. Each step runs only if the one before it succeeded. The first failure is kept in error_
 * and ends the constructor. The destructor releases only what was made, in reverse order.
 */
#include "gl_test_context.h"

#include <glad/gl.h>

#include <cstdlib>

GlTestContext::GlTestContext() {
    const char* display = std::getenv("DISPLAY");
    // SDL picks its video driver in SDL_Init, so the offscreen choice has to be set before that
    // call.
    if (display == nullptr || *display == '\0') setenv("SDL_VIDEODRIVER", "offscreen", 1);

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("SDL_Init: ") + SDL_GetError();
        return;
    }
    sdlStarted_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("quorvanta test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                               kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        error_ = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) {
        error_ = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        return;
    }
    if (gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) == 0) {
        error_ = "gladLoadGL failed";
    }
}

GlTestContext::~GlTestContext() {
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

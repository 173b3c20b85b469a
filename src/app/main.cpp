// Start-up, the frame loop and shutdown of the one window.
#include <glad/gl.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <cstdio>
#include <string>

#include "executable_path.h"
#include "globals.h"
#include "gui.h"
#include "icon_view.h"
#include "main.h"

void handleEvent(const SDL_Event& event, bool& quit) {
    if (event.type == SDL_QUIT) {
        // Only flagged: the drain and this frame still run to their end.
        quit = true;
    }
    if (event.type == SDL_DROPFILE) {
        const std::string path = event.drop.file != nullptr ? event.drop.file : "";
        SDL_free(event.drop.file);
        selectFile(path, SelectedBy::Drop);
    } else if (event.type == SDL_DROPTEXT) {
        // Dragged text is not a file to check; its copy is ours to free.
        SDL_free(event.drop.file);
    }
}

void buildUserInterface() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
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
    iconViewFrame(width, height, deltaTime, angle);
}

// Start-up failures print one line and end the program at once; nothing
// created before is torn down, the process ending releases it.
static int failStartUp(const char* what) {
    std::fprintf(stderr, "%s%s\n", what, SDL_GetError());
    std::fflush(stderr);
    return -1;
}

int SDL_main(int, char*[]) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return -1;

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    SDL_Window* window = SDL_CreateWindow("Quorvanta 0.9.0-beta", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          1200, 800, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) return failStartUp("Failed to create window: ");

    SDL_GLContext glContext = SDL_GL_CreateContext(window);
    if (glContext == nullptr) return failStartUp("Failed to create GL context: ");

    if (gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) == 0) {
        std::fprintf(stderr, "Failed to initialize GLAD\n");
        std::fflush(stderr);
        return -1;
    }

    if (!iconViewStartUp()) return -1;

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();

    // ImGui keeps only the pointer, and writes the file again while its
    // context is destroyed: the text must outlive that.
    static std::string imguiIniPath;
    const std::string exeDir = GetExecutableDir();
    if (imguiIniPath.empty()) imguiIniPath = exeDir + directorySeparator() + "imgui.ini";
    ImGui::GetIO().IniFilename = imguiIniPath.c_str();

    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL3_Init("#version 330 core");

    resetSelection();

    bool quit = false;
    float angle = 0.0f;
    while (!quit) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            handleEvent(event, quit);
        }

        buildUserInterface();
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        drawFrame(w, h, ImGui::GetIO().DeltaTime, angle);
        SDL_GL_SwapWindow(window);
    }

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(glContext);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

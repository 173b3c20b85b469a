/* Preloaded into a program by the start-up benchmark. When the program's
 * first SDL_GL_SwapWindow has returned and the X server has answered a round
 * trip (so it holds the frame), the monotonic clock in nanoseconds goes to
 * standard output and the process ends at once: what is measured is the
 * start-up up to the first presented frame, not the shutdown. */
#define _GNU_SOURCE
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

void SDL_GL_SwapWindow(SDL_Window* window) {
    void (*swap)(SDL_Window*) = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (swap == NULL) {
        fputs("first_frame: no SDL_GL_SwapWindow to wrap\n", stderr);
        _exit(3);
    }
    swap(window);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        fputs("first_frame: not an X11 window\n", stderr);
        _exit(3);
    }
    XSync(info.info.x11.display, False);

    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    printf("%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fflush(stdout);
    _exit(0);
}

// On Linux SDL2's main library supplies no main(); this is that layer.
#include <SDL.h>

int main(int argc, char* argv[]) { return SDL_main(argc, argv); }

// Core code that reaches for SDL: the build must refuse it.
#include <SDL2/SDL.h>

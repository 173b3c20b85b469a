// Core code that reaches for OpenGL: the build must refuse it.
#include <GL/gl.h>

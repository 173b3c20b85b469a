// The Windows build has no tinyobjloader library to link: Debian ships it for
// Linux only, so its implementation is compiled here from Debian's header.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

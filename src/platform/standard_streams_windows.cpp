// Windows: nothing to open. Files are opened as handles (CreateFileA), never
// as C runtime descriptors, so a missing standard stream, which a program
// without a console always has, can never be given to a file the program
// opens; what is written to such a stream is simply lost.
#include "standard_streams.h"

namespace platform {

void openStandardStreams() {}

}  // namespace platform

// Linux: descriptors 0, 1 and 2, opened on /dev/null where closed.
#include "standard_streams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void openStandardStreams() {
    // In order: the streams below this one are open by now, so the lowest
    // free number, the one open() gives, is this stream's.
    for (int stream = 0; stream <= 2; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        // Without close-on-exec: a child the program starts inherits these
        // as it would have inherited the real streams.
        if (::open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY) >= 0) continue;
        // No /dev/null (a bare chroot): a handle on the root folder still
        // holds the number, and every read or write through it fails.
        (void)::open("/", O_PATH);
    }
}

}  // namespace platform

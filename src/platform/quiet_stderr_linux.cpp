#include "quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

// Descriptor 2 is pointed at /dev/null and put back afterwards. Where either
// step is impossible, standard error is left as it is: a stray log line is
// better than a lost one later.
QuietStderr::QuietStderr() {
    std::fflush(stderr);
    const int discard = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (discard < 0) return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0 && ::dup2(discard, STDERR_FILENO) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
    ::close(discard);
}

QuietStderr::~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

}  // namespace platform

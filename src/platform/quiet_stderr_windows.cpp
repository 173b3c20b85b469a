#include "quiet_stderr.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace platform {

// The C runtime's descriptor 2 is pointed at NUL and put back afterwards.
// Where either step is impossible, standard error is left as it is.
QuietStderr::QuietStderr() {
    std::fflush(stderr);
    const int discard = ::_open("NUL", _O_WRONLY | _O_NOINHERIT);
    if (discard < 0) return;
    saved_ = ::_dup(2);
    if (saved_ >= 0 && ::_dup2(discard, 2) != 0) {
        ::_close(saved_);
        saved_ = -1;
    }
    ::_close(discard);
}

QuietStderr::~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::_dup2(saved_, 2);
    ::_close(saved_);
}

}  // namespace platform

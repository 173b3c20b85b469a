#pragma once
// Keeps a library's diagnostics off the program's standard error: while a
// QuietStderr lives, what anything writes to standard error is discarded.
// Made and ended on one thread, around calls into a library that logs to
// standard error on its own and cannot be told not to.

namespace platform {

class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;  // standard error as it was; -1 when it was left alone
};

}  // namespace platform

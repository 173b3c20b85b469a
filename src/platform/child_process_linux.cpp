// Linux: fork and exec with the pipes in place, non-blocking pipe ends and
// poll for the timeouts.
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

struct ChildPipes {
    int input = -1;   // the child's standard input, our writing end
    int output = -1;  // the child's standard output, our reading end
};

namespace {

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// What a child that could not exec tells the parent: the errno, through a
// pipe that exec closes. Nothing read means the program runs.
[[noreturn]] void childFails(int report) {
    const int error = errno;
    ssize_t ignored = ::write(report, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// Above the standard descriptors: with one of them closed, a pipe could get
// its number, and the dup2 of another end onto it would close it.
bool aboveStandard(int& fd) {
    if (fd >= 3) return true;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
    return fd >= 0;
}

// The helper's pipe takes a whole piece of the data at once, so that the
// reader and the helper wait on each other less; only advice.
constexpr int kPipeBytes = 1048576;

}  // namespace

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments) {
    kill();
    // A program that is not there costs no fork.
    if (::access(program.c_str(), X_OK) != 0) return false;
    // Everything the child needs is made before fork: between fork and exec
    // the child of a process with several threads may only make system calls.
    std::vector<std::string> texts;
    texts.push_back(program);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(&text[0]);
    argv.push_back(nullptr);

    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    int report[2] = {-1, -1};
    int nullDevice = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    auto closeAll = [&]() {
        for (int* fd : {&toChild[0], &toChild[1], &fromChild[0], &fromChild[1], &report[0], &report[1]}) {
            closeIfOpen(*fd);
        }
        closeIfOpen(nullDevice);
    };
    if (nullDevice < 0 || !aboveStandard(nullDevice) || ::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0 ||
        ::pipe2(report, O_CLOEXEC) != 0) {
        closeAll();
        return false;
    }
    for (int* fd : {&toChild[0], &toChild[1], &fromChild[0], &fromChild[1], &report[0], &report[1]}) {
        if (!aboveStandard(*fd)) {
            closeAll();
            return false;
        }
    }
    (void)::fcntl(toChild[1], F_SETPIPE_SZ, kPipeBytes);
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) {
        closeAll();
        return false;
    }
    if (pid == 0) {
        // Killed with its parent: a helper never outlives the program.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) childFails(report[1]);
        if (::getppid() != parent) ::_exit(127);  // the parent died before that
        if (::dup2(toChild[0], STDIN_FILENO) < 0 || ::dup2(fromChild[1], STDOUT_FILENO) < 0 ||
            ::dup2(nullDevice, STDERR_FILENO) < 0) {
            childFails(report[1]);
        }
        // Every other descriptor goes, whatever flags it was opened with;
        // the report pipe closes at exec.
        const int keep = report[1];
        if (keep > 3) ::syscall(SYS_close_range, 3u, static_cast<unsigned>(keep - 1), 0u);
        ::syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0u, 0u);
        // The caller's blocked signals (a stall timer's) are not the child's.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], argv.data());
        childFails(report[1]);
    }

    id_ = pid;
    pipes_ = new ChildPipes;
    pipes_->input = toChild[1];
    pipes_->output = fromChild[0];
    toChild[1] = fromChild[0] = -1;
    closeIfOpen(report[1]);
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    const bool execed = n == 0;
    closeAll();
    if (!execed) {
        kill();
        return false;
    }
    (void)::fcntl(pipes_->input, F_SETFL, ::fcntl(pipes_->input, F_GETFL) | O_NONBLOCK);
    (void)::fcntl(pipes_->output, F_SETFL, ::fcntl(pipes_->output, F_GETFL) | O_NONBLOCK);
    return true;
}

namespace {

// Waits up to timeoutMs for fd to be ready for events. EINTR (the stall
// timer's tick, say) counts as a timeout: the caller's turn comes anyway.
bool ready(int fd, short events, int timeoutMs) {
    struct pollfd one = {fd, events, 0};
    return ::poll(&one, 1, timeoutMs) > 0;
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end
// the program. The signal is blocked on this thread alone for the write, and
// the one it raised (sent to this thread) is taken off before it is unblocked.
ssize_t writeWithoutSigpipe(int fd, const unsigned char* bytes, size_t length) {
    sigset_t pipeOnly, previous, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigemptyset(&pending);
    const bool blocked = ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous) == 0;
    const bool wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    const ssize_t n = ::write(fd, bytes, length);
    const int error = errno;
    if (blocked) {
        if (n < 0 && error == EPIPE && !wasPending) {
            const struct timespec now = {0, 0};
            while (::sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    errno = error;
    return n;
}

}  // namespace

PipeResult ChildProcess::write(const unsigned char* bytes, size_t length, size_t& written, int timeoutMs) {
    written = 0;
    if (pipes_ == nullptr || pipes_->input < 0) return PipeResult::Closed;
    while (written < length) {
        const ssize_t n = writeWithoutSigpipe(pipes_->input, bytes + written, length - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EPIPE) return PipeResult::Closed;
        if (n < 0 && errno != EAGAIN && errno != EINTR) return PipeResult::Failed;
        // Full: the child is busy. Whatever it took counts; the caller's turn.
        if (!ready(pipes_->input, POLLOUT, timeoutMs)) return PipeResult::TimedOut;
    }
    return PipeResult::Done;
}

PipeResult ChildProcess::read(unsigned char* buffer, size_t length, size_t& got, int timeoutMs) {
    got = 0;
    if (pipes_ == nullptr || pipes_->output < 0) return PipeResult::Closed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ssize_t n = ::read(pipes_->output, buffer, length);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return PipeResult::Done;
        }
        if (n == 0) return PipeResult::Closed;
        if (errno != EAGAIN && errno != EINTR) return PipeResult::Failed;
        if (attempt == 0 && !ready(pipes_->output, POLLIN, timeoutMs)) return PipeResult::TimedOut;
    }
    return PipeResult::TimedOut;
}

void ChildProcess::kill() {
    if (pipes_ != nullptr) {
        closeIfOpen(pipes_->input);
        closeIfOpen(pipes_->output);
        delete pipes_;
        pipes_ = nullptr;
    }
    if (id_ > 0) {
        const pid_t pid = static_cast<pid_t>(id_);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    id_ = -1;
}

void useBinaryStandardStreams() {}  // no other kind here

}  // namespace platform

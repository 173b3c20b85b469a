// The open-file dialog on Linux: zenity, or kdialog where zenity is missing,
// run as a child process whose standard output carries the chosen path.

#include "file_dialog.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One owned descriptor, closed when its owner ends.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~Fd() { reset(); }

    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// The child rearranges descriptors 0 to 3 with dup2; a source already sitting
// there (the program may run with standard input closed) would be overwritten
// before it is copied, so every descriptor handed to the child lives above 3.
bool liftAboveStdio(Fd& fd) {
    if (fd.get() > 3) {
        return true;
    }
    int lifted = fcntl(fd.get(), F_DUPFD_CLOEXEC, 4);
    if (lifted < 0) {
        return false;
    }
    fd.reset(lifted);
    return true;
}

bool makePipe(Fd& readEnd, Fd& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return liftAboveStdio(readEnd) && liftAboveStdio(writeEnd);
}

// A started child that has not been waited for yet. Ending the owner without
// a wait kills the child, so no path leaves a zombie or a stray dialog behind.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            wait(status);
        }
    }

    // Reaps the child; false when it cannot be reaped (for instance because
    // SIGCHLD is ignored and the system already did).
    bool wait(int& status) {
        pid_t r;
        do {
            r = waitpid(pid_, &status, 0);
        } while (r < 0 && errno == EINTR);
        pid_ = -1;
        return r > 0;
    }

private:
    pid_t pid_;
};

// GTK's file filter takes "*.*" literally, which would hide files without a
// dot, so it becomes "*". Everything else is made case-blind, letter by
// letter, since GTK matches case-sensitively ("*.pem" -> "*.[pP][eE][mM]").
std::string dialogPattern(const char* pattern) {
    std::string in = pattern ? pattern : "";
    if (in.empty() || in == "*.*") {
        return "*";
    }
    std::string out;
    bool inBrackets = false;
    for (char c : in) {
        unsigned char u = static_cast<unsigned char>(c);
        if (inBrackets) {
            out += c;
            if (c == ']') {
                inBrackets = false;
            }
        } else if (c == '[') {
            out += c;
            inBrackets = true;
        } else if (std::isalpha(u) && u < 0x80) {
            out += '[';
            out += static_cast<char>(std::tolower(u));
            out += static_cast<char>(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    p.reserve(texts.size() + 1);
    for (std::string& t : texts) {
        p.push_back(&t[0]);
    }
    p.push_back(nullptr);
    return p;
}

enum class RunOutcome { NotFound, Failed, Done };

// Runs argv[0], found on PATH, with our environment and reads its
// standard output to the end. Done with `output` set only when the program
// ran and exited with status 0; NotFound when there is no such program.
RunOutcome runDialog(std::vector<std::string> args, std::string& output) {
    std::vector<char*> argv = pointers(args);

    // Everything the child needs is prepared here: between fork and exec it
    // may only make async-signal-safe calls, as other threads may hold locks.
    Fd outRead, outWrite, statusRead, statusWrite;
    if (!makePipe(outRead, outWrite) || !makePipe(statusRead, statusWrite)) {
        return RunOutcome::Failed;
    }
    Fd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
    if (devNull.get() < 0 || !liftAboveStdio(devNull)) {
        return RunOutcome::Failed;
    }
    // Only for kernels without close_range: the highest descriptor to close.
    rlimit fileLimit{};
    int maxFd = 65536;
    if (getrlimit(RLIMIT_NOFILE, &fileLimit) == 0 && fileLimit.rlim_cur < 65536) {
        maxFd = static_cast<int>(fileLimit.rlim_cur);
    }

    pid_t pid = fork();
    if (pid < 0) {
        return RunOutcome::Failed;
    }
    if (pid == 0) {
        // The child. Standard input and error go to /dev/null, output to the
        // pipe; descriptor 3 reports a failed exec and closes on a good one.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        if (dup2(devNull.get(), 0) < 0 || dup2(outWrite.get(), 1) < 0 ||
            dup2(devNull.get(), 2) < 0 || dup2(statusWrite.get(), 3) < 0 ||
            fcntl(3, F_SETFD, FD_CLOEXEC) < 0) {
            _exit(127);
        }
        if (close_range(4, ~0U, 0) != 0) {
            for (int fd = 4; fd < maxFd; ++fd) {
                close(fd);
            }
        }
        // The user's own environment, unchanged: it carries their dialog
        // settings and the accessibility bridge that screen readers need.
        execvp(argv[0], argv.data());
        int err = errno;
        ssize_t ignored = write(3, &err, sizeof err);
        (void)ignored;
        _exit(127);
    }

    Child child(pid);
    outWrite.reset();
    statusWrite.reset();

    // The status pipe closes at exec; before that the child may send errno.
    int execErrno = 0;
    ssize_t n;
    do {
        n = read(statusRead.get(), &execErrno, sizeof execErrno);
    } while (n < 0 && errno == EINTR);
    statusRead.reset();
    if (n != 0) {
        int status = 0;
        child.wait(status);
        if (n == static_cast<ssize_t>(sizeof execErrno) && execErrno == ENOENT) {
            return RunOutcome::NotFound;
        }
        return RunOutcome::Failed;
    }

    // Modal: the dialog is open until its output ends.
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(outRead.get(), buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            return RunOutcome::Failed;
        }
    }
    outRead.reset();

    int status = 0;
    if (!child.wait(status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return RunOutcome::Failed;
    }
    output = std::move(text);
    return RunOutcome::Done;
}

// Each of the space-separated patterns as dialogPattern makes it.
std::string dialogPatterns(const char* patterns) {
    const std::string in = patterns ? patterns : "";
    std::string out;
    size_t at = 0;
    while (at <= in.size()) {
        size_t end = in.find(' ', at);
        if (end == std::string::npos) end = in.size();
        if (end > at) {
            if (!out.empty()) out += ' ';
            out += dialogPattern(in.substr(at, end - at).c_str());
        }
        at = end + 1;
    }
    return out.empty() ? dialogPattern("") : out;
}

// The directory the dialog opens in: the working directory, where GTK's
// chooser starts too. kdialog needs it spelled out to accept a filter.
std::string startDirectory() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            return buffer.data();
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            return "/";
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string openFileDialog(const FileFilter& filter) try {
    const std::string label = filter.label ? filter.label : "";
    const std::string pattern = dialogPatterns(filter.pattern);
    const bool narrower = pattern != "*";

    std::vector<std::string> zenity = {"zenity", "--file-selection", "--file-filter=" + label + " | " + pattern};
    std::string kdialogFilter = pattern + "|" + label;
    if (narrower) {
        zenity.push_back(std::string("--file-filter=") + kAllFilesFilter.label + " | *");
        kdialogFilter += std::string("\n*|") + kAllFilesFilter.label;
    }
    std::string output;
    RunOutcome outcome = runDialog(zenity, output);
    if (outcome == RunOutcome::NotFound) {
        outcome = runDialog({"kdialog", "--getopenfilename", startDirectory(), kdialogFilter}, output);
    }
    if (outcome != RunOutcome::Done) {
        return "";
    }

    if (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    // The answer is one full path, or no choice. What it names is not
    // looked at here: a look now would be stale by the time the path is used
    // (the file can go, or become a folder or a FIFO, in between), so every
    // user of the path finds that out for itself when it uses it (the
    // selection's metadata, the engine's open), and the choice is shown as
    // made whatever it turns out to name.
    if (output.empty() || output[0] != '/' || output.find('\n') != std::string::npos) {
        return "";
    }
    return output;
} catch (...) {
    // Out of memory while building arguments or reading the answer: no
    // choice, like any other failed dialog.
    return "";
}

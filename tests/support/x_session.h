/*
 * Runs the helper under /usr/bin/python3 with its standard input and output on pipes, and reads
 * the display's name from its output up to the first newline. A name is kept only if it starts
 * with ':'. Otherwise display() stays empty, which is how a caller sees that no server came up.
 * The write end of the input pipe is held until stop(), which closes it and then reaps the child.
 * The destructor calls stop(), and a second call does nothing.
 */
#pragma once
// The toolkit's X session (tests/program/xsession.py) served to a C++ test:
// the display's name arrives on the helper's output, and closing its input
// ends the server. Options given are passed on to Xvfb.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

class XSession {
public:
    explicit XSession(const std::vector<std::string>& serverOptions = {}) {
        int in[2], out[2];
        // Close-on-exec, so of these pipes only the copies dup2 places on 0 and 1 reach the
        // helper.
        if (pipe2(in, O_CLOEXEC) != 0) {
            return;
        }
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        std::vector<const char*> argv = {kPython, QV_TESTS_DIR "/program/xsession.py"};
        for (const std::string& option : serverOptions) argv.push_back(option.c_str());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execv(kPython, const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        std::string name;
        pollfd p{out[0], POLLIN, 0};
        char c;
        // Each byte may take up to 20 seconds. A timeout, end of output or failed fork stops the
        // loop with what was read so far.
        while (pid_ > 0 && poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
            name += c;
        }
        close(out[0]);
        if (!name.empty() && name[0] == ':') {
            display_ = name;
        }
    }
    ~XSession() { stop(); }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& display() const { return display_; }
    void stop() {
        if (input_ >= 0) {
            close(input_);
        }
        input_ = -1;
        if (pid_ > 0) {
            int status = 0;
            // Only an interrupted wait is retried.
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }

    static constexpr const char* kPython = "/usr/bin/python3";

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::string display_;
};

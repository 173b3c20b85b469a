#pragma once
// A helper program run as a child process: started by its path with a list of
// arguments (never through a shell, never looked up on a search path), its
// standard input and output pipes held by this side, its standard error on
// the null device, and no other descriptor or handle of ours in it. Writes
// and reads give up after a timeout, so that the caller can take a turn
// between them. One owner: the child is killed and reaped on every path out,
// and the system ends it too when this process dies.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// How a write or a read on the child's pipes went.
enum class PipeResult {
    Done,      // something was written (all of it, for write) or read
    TimedOut,  // the child took or gave nothing within the timeout
    Closed,    // the child closed its end (or ended): nothing more will pass
    Failed,    // the system refused; the child is as good as gone
};

struct ChildPipes;

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills the child if it still runs, and reaps it.
    ~ChildProcess();

    // Starts program, a path, with arguments as its argv[1] on. False when it
    // could not be started, the program missing or not executable included.
    bool start(const std::string& program, const std::vector<std::string>& arguments);

    // Writes bytes to the child's standard input, waiting at most timeoutMs
    // for it to take them; written says how many it took (some may have gone
    // before a TimedOut). After TimedOut the next write must go on with the
    // bytes not yet reported written: a write the system still has under way
    // finishes with them. Writing to a child that has gone gives Closed and
    // never a signal that ends this process.
    PipeResult write(const unsigned char* bytes, size_t length, size_t& written, int timeoutMs);

    // Reads what the child wrote to its standard output, up to length bytes,
    // waiting at most timeoutMs for the first; Closed at the end of it.
    PipeResult read(unsigned char* buffer, size_t length, size_t& got, int timeoutMs);

    // Ends the child at once and reaps it; the pipes are closed.
    void kill();

    // The system's process id, or -1 when no child runs: for tests, which
    // look for it after the owner has gone.
    int64_t id() const { return id_; }

private:
    int64_t id_ = -1;
    ChildPipes* pipes_ = nullptr;  // owned
};

// For the child's own side: its standard input and output carry bytes, not
// text whose line ends the C library would translate.
void useBinaryStandardStreams();

}  // namespace platform

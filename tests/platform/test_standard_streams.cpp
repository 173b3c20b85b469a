// The standard streams are open before the program opens anything: a closed
// one is opened on /dev/null, an open one is left as it is, and the first
// file opened afterwards never takes a stream's number.
#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "standard_streams.h"

namespace {

// What one stream is: its file and how it is open; "closed" when it is not.
std::string streamState(int stream) {
    struct stat st;
    if (::fstat(stream, &st) != 0) return "closed";
    const int mode = ::fcntl(stream, F_GETFL) & O_ACCMODE;
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_rdev) +
           (mode == O_RDONLY ? " read" : mode == O_WRONLY ? " write" : " read-write");
}

// In a child, closes the streams named (a bit per stream), opens them, and
// writes to report what differs from what is wanted; "" when nothing does.
std::string afterClosing(unsigned closed) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        struct stat null;
        ::stat("/dev/null", &null);
        const std::string nullRead = std::to_string(null.st_dev) + ":" + std::to_string(null.st_ino) + ":" +
                                     std::to_string(null.st_rdev) + " read";
        const std::string nullWrite = nullRead.substr(0, nullRead.size() - 5) + " write";
        std::string before[3];
        for (int stream = 0; stream <= 2; ++stream) {
            before[stream] = streamState(stream);
            if (closed & (1u << stream)) ::close(stream);
        }
        platform::openStandardStreams();
        std::string report;
        for (int stream = 0; stream <= 2; ++stream) {
            const std::string wanted = !(closed & (1u << stream)) ? before[stream] : stream == 0 ? nullRead : nullWrite;
            const std::string now = streamState(stream);
            if (now != wanted) report += "stream " + std::to_string(stream) + " is " + now + ", not " + wanted + "; ";
        }
        const int file = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (file <= 2) report += "a file opened afterwards got number " + std::to_string(file);
        (void)!::write(pipeFds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report += "the child did not end normally";
    }
    return report;
}

TEST(StandardStreams, ClosedOnesAreOpenedOnTheNullDeviceAndOpenOnesLeftAlone) {
    const struct {
        const char* what;
        unsigned closed;  // bit 0: input, 1: output, 2: error
    } cases[] = {
        {"none closed", 0},
        {"output and error closed", 6},
        {"error closed", 4},
        {"input closed", 1},
        {"all three closed", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(afterClosing(c.closed), "") << c.what;
    }
}

}  // namespace

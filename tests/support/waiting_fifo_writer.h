#pragma once
// A writer blocked in its open of a FIFO (Linux only). Opening the FIFO for
// reading releases such a writer, which then dies of SIGPIPE once the reader
// closes it again: a writer still waiting afterwards shows that nobody opened
// the FIFO.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

class WaitingFifoWriter {
public:
    WaitingFifoWriter() = default;
    WaitingFifoWriter(const WaitingFifoWriter&) = delete;
    WaitingFifoWriter& operator=(const WaitingFifoWriter&) = delete;
    // A writer a failed test left waiting is not left behind.
    ~WaitingFifoWriter() {
        if (writer_ > 0) {
            ::kill(writer_, SIGKILL);
            ::waitpid(writer_, nullptr, 0);
        }
    }

    // Forks the writer and waits until it is in its open of fifo; false when
    // it never gets there.
    bool start(const std::string& fifo) {
        writer_ = ::fork();
        if (writer_ < 0) return false;
        if (writer_ == 0) {
            const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for a reader
            _exit(fd >= 0 && ::write(fd, "hi", 2) == 2 ? 0 : 1);
        }
        bool waiting = false;
        for (int i = 0; i < 500 && !(waiting = inOpen()); ++i) ::usleep(10000);
        return waiting;
    }

    // The system call a process is in shows in /proc, its number first.
    bool inOpen() const {
        std::ifstream in("/proc/" + std::to_string(writer_) + "/syscall");
        long number = -1;
        return static_cast<bool>(in >> number) && number == SYS_openat;
    }

    // The writer is still in its open, and its words reach a reader that
    // really opens the FIFO, by the name it has now.
    void expectStillWaitingThenHeard(const std::string& name) {
        // A released writer would leave its open at once.
        ::usleep(300000);
        int status = 0;
        EXPECT_TRUE(inOpen()) << "the writer was released";
        EXPECT_EQ(::waitpid(writer_, &status, WNOHANG), 0) << "the writer ended; status " << status;
        const int reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        struct pollfd ready = {reader, POLLIN, 0};
        EXPECT_EQ(::poll(&ready, 1, 10000), 1) << "the writer's words never came";
        char words[3] = {};
        EXPECT_EQ(::read(reader, words, 2), 2);
        EXPECT_STREQ(words, "hi");
        ::close(reader);
        if (::waitpid(writer_, &status, 0) == writer_) {
            writer_ = -1;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
        }
    }

private:
    pid_t writer_ = -1;
};

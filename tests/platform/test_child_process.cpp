// The helper program's child process: started by path with its pipes and
// nothing else of ours, written to and read from with timeouts, and killed
// and reaped on every path, a crash of this process included.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

#ifdef _WIN32
#include <windows.h>

#include <fstream>

#include "temp_dir.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
const std::string kStandIn = QV_BINARY_DIR "/stand_in_child.exe";
#else
const std::string kStandIn = QV_BINARY_DIR "/stand_in_child";
#endif

using platform::ChildProcess;
using platform::PipeResult;

// Everything the child writes until it closes its output.
std::string readAll(ChildProcess& child) {
    std::string text;
    unsigned char buffer[4096];
    for (int waits = 0; waits < 200;) {
        size_t got = 0;
        const PipeResult r = child.read(buffer, sizeof buffer, got, 50);
        if (r == PipeResult::Closed || r == PipeResult::Failed) break;
        if (r == PipeResult::TimedOut) ++waits;
        text.append(reinterpret_cast<char*>(buffer), got);
    }
    return text;
}

#ifdef _WIN32
// Whether the process by that id still runs.
bool processExists(int64_t id) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return false;
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}
#else
// Whether a process of ours by that id is still there (a zombie counts: it
// was not reaped).
bool processExists(int64_t id) { return id > 0 && ::kill(static_cast<pid_t>(id), 0) == 0; }
#endif

TEST(ChildProcess, BytesGoThroughBothPipesWhateverTheirSize) {
    ChildProcess child;
    ASSERT_TRUE(child.start(kStandIn, {"echo"}));
    // More than both pipes hold: writes and reads must take turns.
    std::string sent(5 * 1048576 + 17, '\0');
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 131 + (i >> 12));
    std::string received;
    size_t at = 0;
    unsigned char buffer[65536];
    for (int turns = 0; received.size() < sent.size() && turns < 100000; ++turns) {
        if (at < sent.size()) {
            size_t written = 0;
            const PipeResult w = child.write(reinterpret_cast<const unsigned char*>(sent.data()) + at,
                                             std::min<size_t>(sent.size() - at, 300000), written, 5);
            ASSERT_TRUE(w == PipeResult::Done || w == PipeResult::TimedOut);
            at += written;
        }
        size_t got = 0;
        const PipeResult r = child.read(buffer, sizeof buffer, got, 5);
        ASSERT_TRUE(r == PipeResult::Done || r == PipeResult::TimedOut);
        received.append(reinterpret_cast<char*>(buffer), got);
    }
    EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size() << " bytes, or others";
}

TEST(ChildProcess, WhatCannotBeStartedIsRefused) {
    const std::string cases[] = {QV_BINARY_DIR "/no-such-program", QV_BINARY_DIR, ""};
    for (const std::string& program : cases) {
        SCOPED_TRACE(program);
        ChildProcess child;
        EXPECT_FALSE(child.start(program, {"echo"}));
        EXPECT_EQ(child.id(), -1);
        size_t n = 0;
        unsigned char byte = 'x';
        EXPECT_EQ(child.write(&byte, 1, n, 10), PipeResult::Closed);
    }
}

TEST(ChildProcess, ABusyChildGivesTheCallerItsTurn) {
    ChildProcess child;
    ASSERT_TRUE(child.start(kStandIn, {"silent"}));
    const std::string bytes(8 * 1048576, 'b');
    size_t written = 0;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(child.write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), written, 100),
              PipeResult::TimedOut);
    EXPECT_LT(written, bytes.size());
    unsigned char buffer[16];
    size_t got = 0;
    EXPECT_EQ(child.read(buffer, sizeof buffer, got, 100), PipeResult::TimedOut);
    EXPECT_EQ(got, 0u);
    // Bounded by the timeouts, not by the child: generous for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
}

TEST(ChildProcess, AChildThatEndedIsClosedAndNoSignalEndsThisProcess) {
    ChildProcess child;
    ASSERT_TRUE(child.start(kStandIn, {"answer-early", "4f4b"}));
    EXPECT_EQ(readAll(child), "OK");
    const std::string bytes(4 * 1048576, 'c');
    PipeResult last = PipeResult::Done;
    for (int i = 0; i < 100 && last != PipeResult::Closed; ++i) {
        size_t written = 0;
        last = child.write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), written, 50);
    }
    EXPECT_EQ(last, PipeResult::Closed);
#ifndef _WIN32
    // Nothing left pending for later, when the mask changes.
    sigset_t pending;
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
#endif
}

TEST(ChildProcess, TheOwnerKillsAndReapsTheChild) {
    int64_t id = -1;
    {
        ChildProcess child;
        ASSERT_TRUE(child.start(kStandIn, {"silent"}));
        id = child.id();
        ASSERT_TRUE(processExists(id));
    }
    EXPECT_FALSE(processExists(id)) << "left running, or a zombie";

    ChildProcess child;
    ASSERT_TRUE(child.start(kStandIn, {"silent"}));
    id = child.id();
    child.kill();
    EXPECT_EQ(child.id(), -1);
    EXPECT_FALSE(processExists(id));
}

#ifdef _WIN32
TEST(ChildProcess, AParentThatDiesTakesItsChildAlong) {
    // The stand-in as a parent that ends without ending its own child; it
    // runs in a job of ours, so its child's job is one inside another, as
    // for a program started by a launcher that uses jobs.
    TempDir dir;
    const std::string pidFile = dir.file("parent.pid");
    ChildProcess parent;
    ASSERT_TRUE(parent.start(kStandIn, {"parent", pidFile}));
    EXPECT_EQ(readAll(parent), "");  // until it has ended
    long id = 0;
    std::ifstream(pidFile + ".child") >> id;
    ASSERT_GT(id, 0) << "the parent started no child";
    bool running = true;
    for (int i = 0; i < 200 && running; ++i) {
        running = processExists(id);
        if (running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(running) << "the child outlived its parent";
    if (running) {
        HANDLE left = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id));
        if (left != nullptr) ::TerminateProcess(left, 1), ::CloseHandle(left);
    }
}
#else
TEST(ChildProcess, TheChildHasItsPipesAndTheNullDeviceAndNothingElse) {
    // A descriptor of ours that exec would keep open.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 3);
    ChildProcess child;
    const bool started = child.start(kStandIn, {"descriptors"});
    ::close(inheritable);
    ASSERT_TRUE(started);
    EXPECT_EQ(readAll(child), "0 1 2 \n/dev/null\n");
}

TEST(ChildProcess, AParentThatDiesTakesItsChildAlong) {
    // The dead parent's orphan comes to this process, which can then see how
    // it ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        ::close(report[0]);
        auto* child = new ChildProcess;  // never destroyed: the parent crashes
        int64_t id = child->start(kStandIn, {"silent"}) ? child->id() : -1;
        if (::write(report[1], &id, sizeof id) != sizeof id) ::_exit(2);
        ::_exit(0);
    }
    ::close(report[1]);
    int64_t id = -1;
    ASSERT_EQ(::read(report[0], &id, sizeof id), static_cast<ssize_t>(sizeof id));
    ::close(report[0]);
    ASSERT_GT(id, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(parent, &status, 0), parent);
    // The orphan is ours to reap now; it must already be on its way out.
    int childStatus = 0;
    pid_t reaped = 0;
    for (int i = 0; i < 200 && reaped == 0; ++i) {
        reaped = ::waitpid(static_cast<pid_t>(id), &childStatus, WNOHANG);
        if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    if (reaped == 0) ::kill(static_cast<pid_t>(id), SIGKILL), ::waitpid(static_cast<pid_t>(id), nullptr, 0);
    ASSERT_EQ(reaped, static_cast<pid_t>(id)) << "the child outlived its parent";
    EXPECT_TRUE(WIFSIGNALED(childStatus) && WTERMSIG(childStatus) == SIGKILL);
}
#endif

}  // namespace

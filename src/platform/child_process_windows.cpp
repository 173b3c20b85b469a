// Windows: CreateProcess with an explicit list of the handles the child
// inherits, named pipes opened for overlapped I/O on this side, and a job
// object that ends the child when the last handle to it (ours) closes.
#include "child_process.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace platform {

namespace {

// One overlapped transfer on a pipe, which may outlive the call that began
// it: its bytes are the transfer's own copy, so a caller that gives up leaves
// nothing of its own behind.
struct Transfer {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    std::string bytes;
    bool pending = false;

    Transfer() { overlapped.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    ~Transfer() {
        cancel();
        if (pipe != INVALID_HANDLE_VALUE) ::CloseHandle(pipe);
        if (overlapped.hEvent != nullptr) ::CloseHandle(overlapped.hEvent);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Waits for the transfer under way: Done with its count, TimedOut, or
    // Closed when the other end has gone.
    PipeResult finish(DWORD& count, int timeoutMs) {
        if (::WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
            return PipeResult::TimedOut;
        }
        pending = false;
        if (!::GetOverlappedResult(pipe, &overlapped, &count, FALSE)) return ended(::GetLastError());
        return PipeResult::Done;
    }
    void cancel() {
        if (!pending) return;
        DWORD count = 0;
        ::CancelIoEx(pipe, &overlapped);
        ::GetOverlappedResult(pipe, &overlapped, &count, TRUE);
        pending = false;
    }
    static PipeResult ended(DWORD error) {
        return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED
                   ? PipeResult::Closed
                   : PipeResult::Failed;
    }
};

// The largest piece one overlapped write or read carries.
constexpr size_t kTransferBytes = 1048576;

// A pipe pair: our end overlapped, the child's end inheritable and plain.
bool makePipe(bool childReads, HANDLE& ours, HANDLE& childs) {
    static std::atomic<unsigned> serial{0};
    const std::string name = "\\\\.\\pipe\\quorvanta-" + std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(serial.fetch_add(1));
    const DWORD ourAccess = childReads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    ours = ::CreateNamedPipeA(name.c_str(), ourAccess | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                              static_cast<DWORD>(kTransferBytes), static_cast<DWORD>(kTransferBytes), 0, nullptr);
    if (ours == INVALID_HANDLE_VALUE) return false;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    childs = ::CreateFileA(name.c_str(), childReads ? GENERIC_READ : GENERIC_WRITE, 0, &inherit, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (childs == INVALID_HANDLE_VALUE) {
        ::CloseHandle(ours);
        ours = INVALID_HANDLE_VALUE;
        return false;
    }
    return true;
}

// One argument as the C runtime's command-line parser reads it back.
void appendQuoted(std::string& line, const std::string& argument) {
    if (!line.empty()) line += ' ';
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += argument;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

struct ChildPipes {
    Transfer input;   // the child's standard input
    Transfer output;  // the child's standard output
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    size_t delivered = 0;  // of a finished read, what the caller has had of output.bytes
    size_t received = 0;   // what that read brought
};

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments) {
    kill();
    auto* pipes = new ChildPipes;
    pipes_ = pipes;
    HANDLE childInput = INVALID_HANDLE_VALUE, childOutput = INVALID_HANDLE_VALUE, nullDevice = INVALID_HANDLE_VALUE;
    auto closeChildEnds = [&]() {
        for (HANDLE h : {childInput, childOutput, nullDevice}) {
            if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
        }
    };
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    nullDevice = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nullDevice == INVALID_HANDLE_VALUE || !makePipe(true, pipes->input.pipe, childInput) ||
        !makePipe(false, pipes->output.pipe, childOutput)) {
        closeChildEnds();
        kill();
        return false;
    }

    // The child inherits these three handles and no other.
    HANDLE inherited[3] = {childInput, childOutput, nullDevice};
    SIZE_T attributeBytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeBytes);
    std::string attributeSpace(attributeBytes, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(&attributeSpace[0]);
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes)) {
        closeChildEnds();
        kill();
        return false;
    }
    const bool listed = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                    sizeof inherited, nullptr, nullptr) != 0;

    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childInput;
    startup.StartupInfo.hStdOutput = childOutput;
    startup.StartupInfo.hStdError = nullDevice;
    startup.lpAttributeList = attributes;

    std::string line;
    appendQuoted(line, program);
    for (const std::string& argument : arguments) appendQuoted(line, argument);
    PROCESS_INFORMATION started{};
    // Suspended until it is in the job, so that no moment of it runs outside.
    const bool created =
        listed && ::CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE,
                                   EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                                   nullptr, &startup.StartupInfo, &started) != 0;
    ::DeleteProcThreadAttributeList(attributes);
    closeChildEnds();
    if (!created) {
        kill();
        return false;
    }
    pipes->process = started.hProcess;
    id_ = static_cast<int64_t>(started.dwProcessId);
    pipes->job = ::CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    const bool jobbed =
        pipes->job != nullptr &&
        ::SetInformationJobObject(pipes->job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
        ::AssignProcessToJobObject(pipes->job, started.hProcess);
    if (!jobbed || ::ResumeThread(started.hThread) == static_cast<DWORD>(-1)) {
        ::CloseHandle(started.hThread);
        kill();
        return false;
    }
    ::CloseHandle(started.hThread);
    return true;
}

PipeResult ChildProcess::write(const unsigned char* bytes, size_t length, size_t& written, int timeoutMs) {
    written = 0;
    if (pipes_ == nullptr || pipes_->input.pipe == INVALID_HANDLE_VALUE) return PipeResult::Closed;
    Transfer& input = pipes_->input;
    while (written < length) {
        if (!input.pending) {
            // A write that timed out is still under way with the caller's
            // next bytes, which it copied: it is finished, not begun again.
            const size_t piece = std::min(length - written, kTransferBytes);
            input.bytes.assign(reinterpret_cast<const char*>(bytes + written), piece);
            ::ResetEvent(input.overlapped.hEvent);
            if (!::WriteFile(input.pipe, input.bytes.data(), static_cast<DWORD>(piece), nullptr, &input.overlapped) &&
                ::GetLastError() != ERROR_IO_PENDING) {
                return Transfer::ended(::GetLastError());
            }
            input.pending = true;
        }
        DWORD count = 0;
        const PipeResult result = input.finish(count, timeoutMs);
        if (result != PipeResult::Done) return result;
        written += input.bytes.size();
    }
    return PipeResult::Done;
}

PipeResult ChildProcess::read(unsigned char* buffer, size_t length, size_t& got, int timeoutMs) {
    got = 0;
    if (pipes_ == nullptr || pipes_->output.pipe == INVALID_HANDLE_VALUE) return PipeResult::Closed;
    Transfer& output = pipes_->output;
    if (pipes_->delivered == pipes_->received) {
        if (!output.pending) {
            output.bytes.resize(kTransferBytes);
            ::ResetEvent(output.overlapped.hEvent);
            if (!::ReadFile(output.pipe, &output.bytes[0], static_cast<DWORD>(output.bytes.size()), nullptr,
                            &output.overlapped) &&
                ::GetLastError() != ERROR_IO_PENDING) {
                return Transfer::ended(::GetLastError());
            }
            output.pending = true;
        }
        DWORD count = 0;
        const PipeResult result = output.finish(count, timeoutMs);
        if (result != PipeResult::Done) return result;
        if (count == 0) return PipeResult::Closed;
        pipes_->delivered = 0;
        pipes_->received = count;
    }
    got = std::min(length, pipes_->received - pipes_->delivered);
    std::memcpy(buffer, output.bytes.data() + pipes_->delivered, got);
    pipes_->delivered += got;
    return PipeResult::Done;
}

void ChildProcess::kill() {
    if (pipes_ != nullptr) {
        if (pipes_->process != nullptr) {
            ::TerminateProcess(pipes_->process, 1);
            ::WaitForSingleObject(pipes_->process, INFINITE);
            ::CloseHandle(pipes_->process);
        }
        if (pipes_->job != nullptr) ::CloseHandle(pipes_->job);
        delete pipes_;  // cancels what is under way and closes the pipes
        pipes_ = nullptr;
    }
    id_ = -1;
}

void useBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace platform

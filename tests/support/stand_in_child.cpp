// A child process for tests: a stand-in for the OpenPGP helper and a probe
// of what a started child gets. Its first argument says what it does:
//   echo           copies standard input to standard output until its end
//   silent         reads nothing and writes nothing, for ever
//   descriptors    writes its open descriptors (a space after each) and where
//                  standard error leads, then ends (Linux only)
//   never-answers  asks for the data as the OpenPGP helper does, reads
//                  standard input to its end and never answers
//   takes-nothing  asks for the data, then reads nothing, for ever
//   dies           reads a little of standard input, then ends with status 3
//   garbage        reads a little of standard input, writes bytes that are no
//                  answer, then reads on to the end
//   answer-early   writes the bytes of its second argument (hexadecimal) at
//                  once, then ends without reading anything
//   parent         starts itself as a "silent" child through ChildProcess,
//                  which writes its process id to the second argument with
//                  ".child" added, and once it has, ends without ending the
//                  child: a parent that dies (Windows only)
// Any other mode's second argument names a file it writes its process id
// to first, so that a test can look for it after its owner has gone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <fstream>

#include "child_process.h"
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

void sleepForEver() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void readToEnd() {
    char buffer[65536];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc > 2 && mode != "answer-early") {
        FILE* file = std::fopen(argv[2], "w");
        if (file == nullptr) return 2;
#ifdef _WIN32
        std::fprintf(file, "%lu", static_cast<unsigned long>(GetCurrentProcessId()));
#else
        std::fprintf(file, "%ld", static_cast<long>(getpid()));
#endif
        std::fclose(file);
    }
    if (mode == "echo") {
        // What came, at once: fread would wait for a whole buffer.
        char buffer[65536];
        for (;;) {
#ifdef _WIN32
            const int n = _read(0, buffer, sizeof buffer);
#else
            const ssize_t n = read(0, buffer, sizeof buffer);
#endif
            if (n <= 0) return 0;
            std::fwrite(buffer, 1, static_cast<size_t>(n), stdout);
            std::fflush(stdout);
        }
    }
    if (mode == "silent") sleepForEver();
    if (mode == "never-answers" || mode == "takes-nothing") {
        std::fputc('D', stdout);
        std::fflush(stdout);
        if (mode == "never-answers") readToEnd();
        sleepForEver();
    }
    if (mode == "dies" || mode == "garbage") {
        char head[16];
        if (std::fread(head, 1, sizeof head, stdin) != sizeof head) return 2;
        if (mode == "dies") return 3;
        std::fputs("this is no answer at all\n", stdout);
        std::fflush(stdout);
        readToEnd();
        return 0;
    }
    if (mode == "answer-early" && argc > 2) {
        const char* hex = argv[2];
        for (size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2) {
            unsigned value = 0;
            if (std::sscanf(hex + i, "%2x", &value) != 1) return 2;
            std::fputc(static_cast<int>(value), stdout);
        }
        std::fflush(stdout);
        return 0;
    }
#ifdef _WIN32
    if (mode == "parent" && argc > 2) {
        char self[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
        if (length == 0 || length >= sizeof self) return 2;
        const std::string childPidFile = std::string(argv[2]) + ".child";
        // Never destroyed: this process ends as if it crashed, owner and all.
        auto* child = new platform::ChildProcess;
        if (!child->start(self, {"silent", childPidFile})) return 2;
        for (int i = 0; i < 600; ++i) {
            long id = 0;
            std::ifstream(childPidFile) >> id;
            if (id > 0) std::_Exit(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 2;
    }
#else
    if (mode == "descriptors") {
        DIR* folder = opendir("/proc/self/fd");
        if (folder == nullptr) return 2;
        const int own = dirfd(folder);
        while (const dirent* entry = readdir(folder)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
            std::printf("%s ", entry->d_name);
        }
        closedir(folder);
        char target[256] = {0};
        const ssize_t n = readlink("/proc/self/fd/2", target, sizeof target - 1);
        std::printf("\n%s\n", n > 0 ? target : "?");
        return 0;
    }
#endif
    return 2;
}

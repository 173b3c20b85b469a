// quorvanta-openpgp: the one program that links librnp. The window and
// qv-verify start it for each OpenPGP check, beside themselves, with its
// standard error on the null device; it answers one request and ends. A stop
// kills it, whatever the library is doing.
#include "child_process.h"
#include "serve.h"

#include <cstdio>

namespace {

class StandardInput : public OpenPgp::Exchange::ByteSource {
public:
    bool read(unsigned char* buffer, size_t length) override {
        return std::fread(buffer, 1, length, stdin) == length;
    }
};

class StandardOutput : public OpenPgp::Exchange::ByteSink {
public:
    bool write(const unsigned char* bytes, size_t length) override {
        // At once: the engine waits for each message.
        return std::fwrite(bytes, 1, length, stdout) == length && std::fflush(stdout) == 0;
    }
};

}  // namespace

int main() {
    platform::useBinaryStandardStreams();
    // The data comes in frames of up to a megabyte, and the library asks for
    // it a few kilobytes at a time: one read of the pipe serves many asks,
    // and the engine's side waits less for room in it.
    static char inputBuffer[1 << 20];
    std::setvbuf(stdin, inputBuffer, _IOFBF, sizeof inputBuffer);
    StandardInput in;
    StandardOutput out;
    return OpenPgp::serve(in, out);
}

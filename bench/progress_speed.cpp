// The engine's digest of a file with the program's progress (the check run
// as the window runs it, its frames counted but not drawn) or without any:
//   qv-bench-progress with|without ALGO FILE
// prints the digest, and for "with" the progress frames asked for on
// standard error. Built only for bench/run.sh progress.
#include <cstdio>
#include <cstring>
#include <string>

#include "check_runner.h"
#include "verifier.h"

namespace {
struct CountedFrames : ProgressFrames {
    long drawn = 0;
    void drawProgressFrame() override { ++drawn; }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: qv-bench-progress with|without ALGO FILE\n", stderr);
        return 64;
    }
    const std::string algo = argv[2], path = argv[3];
    std::string digest;
    if (std::strcmp(argv[1], "with") == 0) {
        CountedFrames frames;
        requestCheck({[&](Verifier::Progress* progress) {
                          digest = Verifier::computeHash(path, algo, progress);
                          return VerificationOutput{VerificationStatus::Success, ""};
                      },
                      [](const VerificationOutput&) {}});
        runRequestedCheck(frames);
        std::fprintf(stderr, "%ld\n", frames.drawn);
    } else {
        digest = Verifier::computeHash(path, algo);
    }
    std::printf("%s\n", digest.c_str());
    return digest.empty() ? 1 : 0;
}

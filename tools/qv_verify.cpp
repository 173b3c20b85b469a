// qv-verify: the verification engine on the command line, for tests,
// benchmarks and scripts. It calls the engine and nothing else.

#include "digests.h"
#include "standard_streams.h"
#include "verifier.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kUsageExit = 64;

int usage() {
    std::fputs("usage: qv-verify hash ALGO FILE | check FILE EXPECTED ALGO | sig FILE SIGNATURE PUBLIC_KEY\n"
               "ALGO is one of:",
               stderr);
    for (const Digest& d : kDigests) std::fprintf(stderr, " %s", d.opensslName);
    std::fputs("\n", stderr);
    return kUsageExit;
}

int report(const VerificationOutput& out) {
    const int code = static_cast<int>(out.status);
    std::printf("%d %s\n", code, out.message.c_str());
    if (!out.detail.empty()) std::printf("%s\n", out.detail.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    platform::openStandardStreams();
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "hash" && argc == 4) {
        // An unknown name is the caller's mistake, not the file's: it gets the
        // usage, never a verdict about the file.
        const Digest* digest = digestNamed(argv[2]);
        if (digest == nullptr) return usage();
        const std::string text = Verifier::computeHash(argv[3], digest->opensslName);
        std::printf("%s\n", text.c_str());
        return text.empty() ? 1 : 0;
    }
    if (command == "check" && argc == 5) {
        const Digest* digest = digestNamed(argv[4]);
        if (digest == nullptr) return usage();
        return report(Verifier::verifyHash(argv[2], argv[3], digest->opensslName));
    }
    if (command == "sig" && argc == 5) return report(Verifier::verifySignature(argv[2], argv[3], argv[4]));
    return usage();
}

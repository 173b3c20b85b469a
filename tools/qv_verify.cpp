// qv-verify: the verification engine on the command line, for tests,
// benchmarks and scripts. It calls the engine, and reads text as the window
// reads it (an optional ALGO, paths named in messages).

#include "digests.h"
#include "file_utils.h"
#include "hash_text.h"
#include "standard_streams.h"
#include "verifier.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kUsageExit = 64;
constexpr int kHashFailedExit = 1;

void printUsage(FILE* to) {
    std::fputs("usage: qv-verify hash ALGO FILE | check FILE EXPECTED [ALGO]\n"
               "       qv-verify list FILE LIST [PUBLIC_KEY [SIGNATURE]]\n"
               "       qv-verify sig FILE SIGNATURE PUBLIC_KEY | --help\n"
               "ALGO is one of:",
               to);
    for (const Digest& d : kDigests) std::fprintf(to, " %s", d.opensslName);
    std::fputs("\n"
               "hash prints the file's digest. check, list and sig print the status and its sentence, and\n"
               "after a verdict the computed digest (list: the list's line first, and who signed the list)\n"
               "or the signer under it; without a verdict, why is said on standard error. Without ALGO,\n"
               "check takes the algorithm the text names, or the one of its length. list checks the\n"
               "list's signature with PUBLIC_KEY: the one it carries, or SIGNATURE; sig FILE FILE KEY\n"
               "checks a cleartext-signed FILE on its own.\n"
               "Exit status: hash 0, or 1 when the file cannot be read; check, list and sig the status:\n"
               "  0 valid, 1 digest differs, 2 signature invalid (list: the list's signature), 3 and above\n"
               "  no verdict (see the README);\n"
               "64 for a command line that is none of the above.\n",
               to);
}

// A command line that is none of the forms: why, then the usage.
int usage(const std::string& why) {
    std::fprintf(stderr, "qv-verify: %s\n", why.c_str());
    printUsage(stderr);
    return kUsageExit;
}

// A file's reason as commands say it, after its name: "FILE: no such file".
std::string asCommandsSayIt(std::string line, const char* path) {
    // The engine names a path as given, without the whitespace around it.
    const std::string named = FileUtils::asGiven(path) + ": ";
    if (line.compare(0, named.size(), named) == 0 && line.size() > named.size()) {
        char& first = line[named.size()];
        if (first >= 'A' && first <= 'Z') first = static_cast<char>(first - 'A' + 'a');
    }
    return line;
}

// The status and sentence on standard output; after a verdict the digest or
// signer under them, and without one, the reason on standard error.
int report(const VerificationOutput& out, const char* const (&paths)[4]) {
    const int code = static_cast<int>(out.status);
    std::printf("%d %s\n", code, out.message.c_str());
    const bool verdict = out.status == VerificationStatus::Success || out.status == VerificationStatus::HashMismatch ||
                         out.status == VerificationStatus::SignatureInvalid ||
                         out.status == VerificationStatus::ListSignatureInvalid;
    if (verdict) {
        if (!out.detail.empty()) std::printf("%s\n", out.detail.c_str());
    } else {
        std::string reason = out.detail.empty() ? out.message : out.detail;
        for (const char* path : paths) {
            if (path != nullptr) reason = asCommandsSayIt(reason, path);
        }
        // One line each, as a command says things on standard error.
        size_t start = 0;
        for (size_t end; (end = reason.find('\n', start)) != std::string::npos; start = end + 1) {
            std::fprintf(stderr, "qv-verify: %s\n", reason.substr(start, end - start).c_str());
        }
        std::fprintf(stderr, "qv-verify: %s\n", reason.substr(start).c_str());
    }
    // A list whose signature does not hold is the list's signature invalid.
    return out.status == VerificationStatus::ListSignatureInvalid ? static_cast<int>(VerificationStatus::SignatureInvalid)
                                                                   : code;
}

}  // namespace

int main(int argc, char** argv) {
    platform::openStandardStreams();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(stdout);
        return 0;
    }
    if (argc < 2) return usage("no command given");
    const std::string command = argv[1];
    if (command == "hash" && argc == 4) {
        // An unknown name is the caller's mistake, not the file's: it gets the
        // usage, never a verdict about the file.
        const Digest* digest = digestNamed(argv[2]);
        if (digest == nullptr) return usage(std::string("no digest is named ") + argv[2]);
        std::string why;
        const std::string text = Verifier::computeHash(argv[3], digest->opensslName, nullptr, &why);
        if (text.empty()) {
            std::fprintf(stderr, "qv-verify: %s\n", asCommandsSayIt(why, argv[3]).c_str());
            return kHashFailedExit;
        }
        std::printf("%s\n", text.c_str());
        return 0;
    }
    if (command == "check" && (argc == 4 || argc == 5)) {
        // Without ALGO the text chooses, as in the window: the algorithm its
        // line names, else the one of its length. Text that chooses none has
        // a sentence of its own, whatever algorithm it is held to.
        const Digest* digest = argc == 5 ? digestNamed(argv[4]) : &digestAt(readPastedDigest(argv[3]).algorithm);
        if (digest == nullptr) return usage(std::string("no digest is named ") + argv[4]);
        return report(Verifier::verifyHash(argv[2], argv[3], digest->opensslName), {argv[2], nullptr, nullptr, nullptr});
    }
    if (command == "list" && argc >= 4 && argc <= 6) {
        const char* key = argc >= 5 ? argv[4] : "";
        const char* signature = argc == 6 ? argv[5] : "";
        return report(Verifier::verifyList(argv[2], argv[3], key, signature),
                      {argv[2], argv[3], argc >= 5 ? argv[4] : nullptr, argc == 6 ? argv[5] : nullptr});
    }
    if (command == "sig" && argc == 5) {
        return report(Verifier::verifySignature(argv[2], argv[3], argv[4]), {argv[2], argv[3], argv[4], nullptr});
    }
    const bool known = command == "hash" || command == "check" || command == "list" || command == "sig";
    return usage(known ? "wrong number of arguments for " + command : "no command is named " + command);
}

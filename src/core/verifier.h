#pragma once
// The verification engine: stateless operations that digest a file or check a
// detached signature, each answering with a status and one fixed sentence.

#include <cstdint>
#include <string>

enum class VerificationStatus : int32_t {
    Success = 0,
    HashMismatch = 1,
    SignatureInvalid = 2,
    FileError = 3,
    CryptoError = 4,
    Cancelled = 7,
};

struct VerificationOutput {
    VerificationStatus status;
    std::string message;
};

namespace Verifier {

// Told how a check goes while it runs, and asked whether it should go on.
// reading(done, total) comes between pieces of the data file, and while a
// read of it has waited about a tenth of a second; total is the size the file
// had when it was opened. verifying() comes once before a call into OpenSSL
// that takes the whole file at once and cannot be told to stop. Returning
// false stops the check: it ends as Cancelled, never with a verdict.
class Progress {
public:
    virtual bool reading(uint64_t done, uint64_t total) = 0;
    virtual bool verifying() = 0;

protected:
    ~Progress() = default;
};

// Lowercase hexadecimal digest of the file, or "" on any failure, a stop
// asked for by progress included.
std::string computeHash(const std::string& path, const std::string& digestName, Progress* progress = nullptr);

// Compares the file's digest with expectedHex, ignoring letter case.
VerificationOutput verifyHash(const std::string& path, const std::string& expectedHex, const std::string& digestName,
                              Progress* progress = nullptr);

// Checks a raw detached signature over the file with a PEM public key.
VerificationOutput verifySignature(const std::string& path, const std::string& signaturePath,
                                   const std::string& publicKeyPath, Progress* progress = nullptr);

}  // namespace Verifier

// ASCII-only lower-casing; every other byte is copied unchanged.
std::string toLower(const std::string& text);

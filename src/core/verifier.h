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
    FileChanged = 6,
};

struct VerificationOutput {
    VerificationStatus status;
    std::string message;
};

namespace Verifier {

// Lowercase hexadecimal digest of the file, or "" on any failure.
std::string computeHash(const std::string& path, const std::string& digestName);

// Compares the file's digest with expectedHex, ignoring letter case.
VerificationOutput verifyHash(const std::string& path, const std::string& expectedHex, const std::string& digestName);

// Checks a raw detached signature over the file with a PEM public key.
VerificationOutput verifySignature(const std::string& path, const std::string& signaturePath,
                                   const std::string& publicKeyPath);

}  // namespace Verifier

// ASCII-only lower-casing; every other byte is copied unchanged.
std::string toLower(const std::string& text);

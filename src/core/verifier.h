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
    HashTextInvalid = 5,  // the expected digest text is not a digest of the algorithm; no file was opened
    FileChanged = 6,      // the file's size or times differ after the check from before it
};

struct VerificationOutput {
    VerificationStatus status;
    std::string message;
    // A second line under the message: the computed digest after a comparison.
    std::string detail = {};
};

namespace Verifier {

// Lowercase hexadecimal digest of the file, or "" on any failure.
std::string computeHash(const std::string& path, const std::string& digestName);

// Compares the file's digest with the one expectedText gives (a digest or a
// checksum line, read by readPastedDigest), ignoring letter case. Text that
// is not a whole digest of digestName's length gives HashTextInvalid with the
// sentence that says why, and no file is opened. digestName is one of the
// digest table's OpenSSL names; any other gives FileError.
VerificationOutput verifyHash(const std::string& path, const std::string& expectedText, const std::string& digestName);

// Checks a raw detached signature over the file with a PEM public key.
VerificationOutput verifySignature(const std::string& path, const std::string& signaturePath,
                                   const std::string& publicKeyPath);

}  // namespace Verifier

// ASCII-only lower-casing; every other byte is copied unchanged.
std::string toLower(const std::string& text);

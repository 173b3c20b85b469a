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
    Cancelled = 7,        // the check was stopped at the user's request
    SignedByAnotherKey = 8,  // the signature names a key other than the one given (minisign, signify)
    KindsDiffer = 9,         // the key and the signature are of kinds that cannot go together
    SignatureDamaged = 10,   // the signature file starts like a minisign, signify or OpenPGP one but is not whole
    KeyExpired = 11,         // the key that made it had expired when it signed (OpenPGP)
    KeyRevoked = 12,         // the key that made it has been revoked (OpenPGP)
    HashRefused = 13,        // made with a hash no longer accepted as safe (OpenPGP)
    SignatureExpired = 14,   // the signature has passed the expiry its signer gave it (OpenPGP)
    FileOpenForWriting = 30,  // someone held the file open for writing when the check began; nothing was read
};

struct VerificationOutput {
    VerificationStatus status;
    std::string message;
    // A second line under the message: the computed digest after a
    // comparison; the signer after a signature's verdict (key number and
    // minisign's trusted comment; OpenPGP's fingerprint and user ID).
    std::string detail = {};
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

// Compares the file's digest with the one expectedText gives (a digest or a
// checksum line, read by readPastedDigest), ignoring letter case. Text that
// is not a whole digest of digestName's length gives HashTextInvalid with the
// sentence that says why, and no file is opened. digestName is one of the
// digest table's OpenSSL names; any other gives FileError.
VerificationOutput verifyHash(const std::string& path, const std::string& expectedText, const std::string& digestName,
                              Progress* progress = nullptr);

// Checks a detached signature over the file: a raw signature with a PEM
// public key, a minisign or signify signature with a key of theirs, or
// OpenPGP signatures with OpenPGP public keys. Which
// it is comes from the two files' content, never from their names.
VerificationOutput verifySignature(const std::string& path, const std::string& signaturePath,
                                   const std::string& publicKeyPath, Progress* progress = nullptr);

}  // namespace Verifier

// ASCII-only lower-casing; every other byte is copied unchanged.
std::string toLower(const std::string& text);

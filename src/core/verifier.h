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
    TooMuchToCheck = 15,     // a signature or key file holds more than real files do (OpenPGP); nothing checked
    CheckerFailed = 16,      // the OpenPGP helper program could not run or gave no answer
    NoFileChosen = 20,       // no file to check was named
    KeyAndSignatureSwapped = 22,  // a signature where the key belongs, and a key where the signature does
    SameFile = 23,                // the file to check is the signature file itself
    LineForAnotherFile = 24,      // a checksum line for another file, whose digest this file does not have
    FileOpenForWriting = 30,  // someone held the file open for writing when the check began; nothing was read
    ListHasNoLine = 35,      // the checksum list names no line for the file; the file was not read
    ListContradicts = 36,    // the checksum list gives the file two digests of one algorithm; not read
    ListSignatureInvalid = 37,  // the checksum list's signature does not hold over it: no digest compared
    ListCarriesSignature = 38,  // a cleartext-signed checksum list was given a signature file besides
    KeyCannotSign = 40,      // the key that made it is not one for signing: encryption or certification only (OpenPGP)
    SignatureFromFuture = 41,  // the signature is dated after the present moment (OpenPGP)
    SecretKeyGiven = 42,       // the key file holds a secret key, not a public one; none of it is shown
    ClearSignedGiven = 43,     // the signature file is a cleartext-signed message (OpenPGP)
    InlineSignedGiven = 44,    // the signature file is a signed message that holds its data (OpenPGP)
};

struct VerificationOutput {
    VerificationStatus status;
    std::string message;
    // What stands under the message: the computed digest after a
    // comparison; the signer after a signature's verdict (minisign's public
    // key, key number and trusted comment; OpenPGP's fingerprints and user ID,
    // one line for each signer); for a checksum list, the line taken, then
    // the digest. When there is no verdict, why and what to do next: a file
    // that could not be read is named as given, with the reason the system
    // gave. Lines are separated by '\n'.
    std::string detail = {};
};

namespace Verifier {

// Told how a check goes while it runs, and asked whether it should go on.
// reading(done, total) comes between pieces of the data file, and while a
// read of it has waited about a tenth of a second; total is the size the file
// had when it was opened. verifying() comes once before a call into OpenSSL
// that takes the whole file at once and cannot be told to stop. checking()
// comes about every 66 ms while the OpenPGP helper works on keys and
// signatures, before the data or after it, and can stop it. Returning
// false stops the check: it ends as Cancelled, never with a verdict.
class Progress {
public:
    virtual bool reading(uint64_t done, uint64_t total) = 0;
    virtual bool verifying() = 0;
    virtual bool checking() = 0;

protected:
    ~Progress() = default;
};

// Lowercase hexadecimal digest of the file, or "" on any failure, a stop
// asked for by progress included; why then names the path and the reason.
std::string computeHash(const std::string& path, const std::string& digestName, Progress* progress = nullptr,
                        std::string* why = nullptr);

// Compares the file's digest with the one expectedText gives (a digest or a
// checksum line, read by readPastedDigest), ignoring letter case. Text that
// is not a whole digest of digestName's length gives HashTextInvalid with the
// sentence that says why, and no file is opened. digestName is one of the
// digest table's OpenSSL names; any other gives FileError.
VerificationOutput verifyHash(const std::string& path, const std::string& expectedText, const std::string& digestName,
                              Progress* progress = nullptr);

// Compares the file's digest with the one a checksum list gives it: the
// list (at most 16 MiB, read once) is read before the file, its signature is
// checked over exactly those bytes, and its line for the file is then taken
// from them as ChecksumList::findLine finds it. The signature is the one the
// list carries (cleartext-signed) or signaturePath names, checked with the
// key publicKeyPath names, as verifySignature checks one; with no key named
// none is checked. A signature that does not hold gives ListSignatureInvalid,
// and one that cannot be checked verifySignature's answer, and the file is
// not read; nor is it for a list without a usable line for the file, which
// gives its own sentence. Otherwise the answer is verifyHash's for that
// line's digest, with the line taken ("Line 12 of SHA256SUMS: SHA-256")
// first in the detail, and after a verdict, last, who signed the list (the
// Signature tab's signer lines) or that its signature was not checked.
// Every path is read as typed (FileUtils::resolveTypedPath).
VerificationOutput verifyList(const std::string& path, const std::string& listPath,
                              const std::string& publicKeyPath = "", const std::string& signaturePath = "",
                              Progress* progress = nullptr);

// The line a checksum list gives the file, found as verifyList finds it,
// without checking a signature and without reading the file: Success with
// the line taken as the message ("Line 12 of SHA256SUMS: SHA-256") and its
// digest in lowercase as the detail, or verifyList's answer for a list that
// gives the file no line.
VerificationOutput findListLine(const std::string& path, const std::string& listPath, Progress* progress = nullptr);

// Checks a detached signature over the file: a raw signature with a PEM
// public key, a minisign or signify signature with a key of theirs, or
// OpenPGP signatures with OpenPGP public keys. Which
// it is comes from the two files' content, never from their names. A file
// that carries its own signature (a cleartext-signed message, at most
// 16 MiB) is checked on its own when signaturePath is empty or names the
// file itself. The signature's and the key's paths are read as typed
// (FileUtils::resolveTypedPath).
VerificationOutput verifySignature(const std::string& path, const std::string& signaturePath,
                                   const std::string& publicKeyPath, Progress* progress = nullptr);

}  // namespace Verifier


#pragma once
// OpenPGP public keys and detached signatures: recognised from their content
// here, checked by librnp in the helper program quorvanta-openpgp, which
// answers with a Result (see openpgp_exchange.h). Nothing is written: no
// keyring, no file.

#include <cstddef>
#include <string>
#include <vector>

namespace OpenPgp {

enum class Read {
    Done,     // an OpenPGP file of this kind, read whole
    Damaged,  // it starts like one, but is not one
    Other,    // not an OpenPGP file of this kind at all
};

// Public keys: binary packets that start with a public key, or text with an
// armored public key block anywhere in it (after a byte-order mark, a line
// of text, or an Apache KEYS file's listings). Whether the keys in it load
// is for verify to find out.
bool looksLikeKey(const std::vector<unsigned char>& bytes);

// Detached signatures: binary packets that start with a signature, or text
// whose first armor block is a signature or a message (some tools armor a
// detached signature as one). Whether they are whole is for verify (or
// readSignature) to find out.
bool looksLikeSignature(const std::vector<unsigned char>& bytes);

// Files of the family that are neither a public key nor a detached
// signature, and so cannot be used here, whatever key or signature goes
// with them. Told from their first bytes and armor lines; a binary signed
// message (gpg --sign) is told only by the library, as the check's outcome.
enum class Unusable {
    None,          // not one of these
    ClearSigned,   // a cleartext-signed message: the text and its signature in one file
    InlineSigned,  // a signed message that holds the data it signs
    SecretKey,     // a secret key, where a public key belongs
};
Unusable unusableKind(const std::vector<unsigned char>& bytes);

// From the start of the bytes only: binary packets that start like a message
// (a one-pass signature, compressed or literal data), which may be a signed
// message holding its data; only the library can tell.
bool looksLikeMessage(const std::vector<unsigned char>& bytes);

enum class Outcome {
    Valid,                // a signature by a key of the key file holds, and none by such a key fails
    Invalid,              // a signature by a key of the key file does not hold over these bytes
    AnotherKey,           // every signature was made by a key that is not in the key file
    KeyExpired,           // its key had expired when it signed
    KeyRevoked,           // its key has been revoked
    KeyCannotSign,        // its key is not one for signing (encryption or certification only)
    HashRefused,          // made with a hash the library no longer accepts
    SignatureExpired,     // the signature itself has expired, by its signer's own terms
    SignatureFromFuture,  // the signature is dated after the present moment
    InlineSigned,         // the signature file is a signed message holding its data, not a detached signature
    Damaged,              // the signature file is not whole
    KeyUnusable,          // the key file holds no key that loads
    Failed,               // the library or the data's reading failed
    // More than real files hold (see the caps below): nothing was checked.
    TooManySignatures,  // in the signature file
    TooManyKeys,        // in the key file
    TooManyUserIds,     // on one key of the key file
};

// Real files hold a few dozen of each at most: Apache projects' KEYS files
// some dozens of keys, Bitcoin Core's SHA256SUMS.asc a dozen or two
// signatures, a well-used key a few dozen user IDs. The checker refuses a
// file past a cap whole, before the library checks anything in it, so that a
// crafted file cannot keep it busy for minutes (a slow key's signature takes
// a tenth of a second to check); the engine's sentences name the caps.
constexpr size_t kMostSignatures = 100;
constexpr size_t kMostKeys = 250;
constexpr size_t kMostUserIds = 100;

// A key that made a signature, as publishers print it: fingerprints in
// groups of four hexadecimal digits.
struct Signer {
    // The primary key's fingerprint; for a subkey without a valid binding
    // to a primary key, the subkey's own. Empty when the signature names
    // only a key ID (keyId then) of a key not in the key file.
    std::string fingerprint;
    std::string subkeyFingerprint;  // when a subkey bound to that primary key signed
    std::string keyId;
    // The user ID gpg shows as primary, exactly as the key holds it (the
    // caller filters it for display).
    std::string userId;
};

struct Result {
    Outcome outcome = Outcome::Failed;
    // The keys the outcome is about: for Valid, every key of the key file
    // whose signature holds, in the file's order; otherwise the one key of
    // the signature that decided, or for AnotherKey the key it names.
    std::vector<Signer> signers;
    // For HashRefused: the hash's name as the library gives it ("SHA1").
    std::string hash;
};

}  // namespace OpenPgp

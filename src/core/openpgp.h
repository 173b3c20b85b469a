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

// From the start of the bytes only: an armored public key block, or binary
// packets that start with a public key. Whether the keys in it load is for
// verify to find out.
bool looksLikeKey(const std::vector<unsigned char>& bytes);

// From the start of the bytes only: an armored signature, or binary packets
// that start with a signature. Whether they are whole is for verify (or
// readSignature) to find out.
bool looksLikeSignature(const std::vector<unsigned char>& bytes);

enum class Outcome {
    Valid,             // a signature by a key of the key file holds, and none by such a key fails
    Invalid,           // a signature by a key of the key file does not hold over these bytes
    AnotherKey,        // every signature was made by a key that is not in the key file
    KeyExpired,        // its key had expired when it signed
    KeyRevoked,        // its key has been revoked
    HashRefused,       // made with a hash the library no longer accepts
    SignatureExpired,  // the signature itself has expired, by its signer's own terms
    Damaged,           // the signature file is not whole
    KeyUnusable,       // the key file holds no key that loads
    Failed,            // the library or the data's reading failed
    // More than real files hold (see the caps in the helper): nothing was checked.
    TooManySignatures,  // in the signature file
    TooManyKeys,        // in the key file
    TooManyUserIds,     // on one key of the key file
};

struct Result {
    Outcome outcome = Outcome::Failed;
    // The key the outcome is about: its fingerprint as publishers print it
    // (groups of four hexadecimal digits), or the key ID when the
    // signature names no fingerprint; and the primary user ID of its
    // primary key, when the key file holds it.
    std::string fingerprint;
    std::string keyId;
    std::string userId;
    // For HashRefused: the hash's name as the library gives it ("SHA1").
    std::string hash;
};

}  // namespace OpenPgp

#pragma once
// minisign's and signify's public keys and signatures, recognised from their
// content. One unit serves both: signify's key file is minisign's, byte for
// byte, and a signify signature is minisign's legacy form less the trusted
// comment; only that comment, and minisign's prehashed form, set them apart.

#include "owned.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Minisign {

using KeyNumber = std::array<unsigned char, 8>;

struct PublicKey {
    KeyNumber keyNumber;
    std::array<unsigned char, 32> key;  // Ed25519
};

enum class Signed {
    Bytes,       // "Ed": Ed25519 over the file's bytes (signify; minisign's legacy form)
    Blake2b512,  // "ED": Ed25519 over the file's BLAKE2b-512 (minisign)
};

struct Signature {
    Signed over;
    KeyNumber keyNumber;
    std::array<unsigned char, 64> signature;
    bool hasTrustedComment;  // minisign's; signify has none
    std::string trustedComment;
    std::array<unsigned char, 64> globalSignature;  // over signature || trustedComment
};

enum class Read {
    Done,     // one of these files, read whole
    Damaged,  // it starts like one of these files, but is not one
    Other,    // not one of these files at all
};

Read readPublicKey(const std::vector<unsigned char>& bytes, PublicKey& key);
// Whether the bytes are minisign's secret key file (".key") or signify's
// (".sec"), told from their shape alone: nothing of the key is decoded for
// use, and none of it is ever shown.
bool isSecretKey(const std::vector<unsigned char>& bytes);
Read readSignature(const std::vector<unsigned char>& bytes, Signature& signature);

// The key as OpenSSL's, or empty when OpenSSL refuses it.
Pkey toPkey(const PublicKey& key);

// The prehashed form's check (Signed::Blake2b512): Ed25519 over the file's
// BLAKE2b-512, hash. EVP_DigestVerify's result: 1 holds, 0 does not, below
// 0 the check could not be made.
int holdsOverHash(const Signature& signature, EVP_PKEY* key, const unsigned char* hash, size_t length);

// Whether the trusted comment is the one the key's owner signed. A
// signature without one has nothing to hold and gives true.
bool trustedCommentHolds(const Signature& signature, EVP_PKEY* key);

// The key number as both tools print it: 16 uppercase hexadecimal digits of
// the little-endian number.
std::string keyNumberText(const KeyNumber& number);

// The public key as both tools print it and publishers quote it: the base64
// line of its file ("RW..."), which holds the key itself, unlike the key
// number, which anyone can copy beside another key.
std::string publicKeyLine(const PublicKey& key);

// The signer line under a verdict: the key itself, as its file's second
// line holds it (its number alone could be copied beside any key), the key
// number, and for a valid signature what its owner wrote in the trusted
// comment, which only a valid signature vouches for (shown through
// ShownText).
std::string signerLine(const PublicKey& key, const Signature& signature, bool valid);

}  // namespace Minisign

#pragma once
// PEM keys, as the key field takes them for raw signatures: public keys read
// by OpenSSL, private keys told from their armor line only, and which key
// types OpenSSL verifies only in one call over the whole message.

#include "owned.h"

#include <cstddef>
#include <vector>

namespace Pem {

// The text's PEM public key (SubjectPublicKeyInfo for every key type, or an
// RSA key's bare PKCS #1 form), or empty. OpenSSL's errors are left queued.
Pkey publicKey(const std::vector<unsigned char>& text);

// Whether the text holds a PEM block of any private key: PKCS #8 ("PRIVATE
// KEY", "ENCRYPTED PRIVATE KEY"), the older RSA, EC and DSA forms,
// OpenSSH's. Told from its armor line; the key itself is never read.
bool holdsPrivateKey(const std::vector<unsigned char>& text);

// OpenSSL 3.0 crashes in EVP_DigestVerifyFinal when these keys are
// streamed (Ed25519, Ed448): they are defined over the whole message and
// only verify in one call.
bool verifiesInOneShot(const EVP_PKEY* key);

// That one call, as a guarded call takes it (platform::runGuarded): its
// context is a OneShotCall, and it gives EVP_DigestVerify's result.
struct OneShotCall {
    EVP_MD_CTX* ctx;
    const unsigned char* signature;
    size_t signatureLength;
    const unsigned char* data;
    size_t dataLength;
};
int runOneShot(void* context);

}  // namespace Pem

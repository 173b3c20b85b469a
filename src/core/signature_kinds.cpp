#include "signature_kinds.h"

#include "openpgp.h"
#include "pem_key.h"

#include <openssl/err.h>

namespace SignatureKinds {

namespace {

// Secret keys of every kind the key field might be given; one sentence
// answers them all.
bool holdsSecretKey(const std::vector<unsigned char>& bytes) {
    return Minisign::isSecretKey(bytes) || Pem::holdsPrivateKey(bytes) ||
           OpenPgp::unusableKind(bytes) == OpenPgp::Unusable::SecretKey;
}

// For telling swapped files apart: a file that is a signature of a kind
// that can be recognised, and one that is a public key.
bool holdsSignature(const std::vector<unsigned char>& bytes) {
    Minisign::Signature signature;
    return Minisign::readSignature(bytes, signature) == Minisign::Read::Done || OpenPgp::looksLikeSignature(bytes);
}
bool holdsPublicKey(const std::vector<unsigned char>& bytes) {
    Minisign::PublicKey key;
    if (Minisign::readPublicKey(bytes, key) == Minisign::Read::Done || OpenPgp::looksLikeKey(bytes)) return true;
    const Pkey pem = Pem::publicKey(bytes);
    ERR_clear_error();
    return static_cast<bool>(pem);
}

}  // namespace

Pairing pair(const std::vector<unsigned char>& keyFile, const std::vector<unsigned char>& signatureFile,
             Files& files) {
    // Said before anything else about the key, and without a byte of it.
    if (holdsSecretKey(keyFile)) return Pairing::SecretKey;
    files.keyIsSignature = holdsSignature(keyFile);
    if (files.keyIsSignature && holdsPublicKey(signatureFile)) return Pairing::Swapped;

    const Minisign::Read signatureKind = Minisign::readSignature(signatureFile, files.minisignSignature);
    switch (Minisign::readPublicKey(keyFile, files.minisignKey)) {
        case Minisign::Read::Done:
            if (signatureKind == Minisign::Read::Damaged) return Pairing::SignatureDamaged;
            return signatureKind == Minisign::Read::Other ? Pairing::KindsDiffer : Pairing::Minisign;
        case Minisign::Read::Damaged:
            return Pairing::KeyUnloadable;
        case Minisign::Read::Other:
            break;
    }
    if (OpenPgp::looksLikeKey(keyFile)) {
        return signatureKind == Minisign::Read::Other ? Pairing::OpenPgp : Pairing::KindsDiffer;
    }
    files.pemKey = Pem::publicKey(keyFile);
    if (!files.pemKey) return Pairing::KeyUnloadable;
    // Raw signature bytes never read as a whole minisign signature; one
    // that does is not for a PEM key.
    return signatureKind == Minisign::Read::Done ? Pairing::KindsDiffer : Pairing::Pem;
}

Pairing pairCarried(const std::vector<unsigned char>& keyFile, Files& files) {
    if (holdsSecretKey(keyFile)) return Pairing::SecretKey;
    if (OpenPgp::looksLikeKey(keyFile)) return Pairing::OpenPgp;
    if (holdsPublicKey(keyFile)) return Pairing::KindsDiffer;
    files.keyIsSignature = holdsSignature(keyFile);
    return Pairing::KeyUnloadable;
}

}  // namespace SignatureKinds

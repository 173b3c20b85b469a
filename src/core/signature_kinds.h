#pragma once
// What a key file and a signature file hold, told from their content across
// every format the program reads (PEM, minisign and signify, OpenPGP), never
// from their names; and so which check the two get together: each kind of
// key goes only with signatures of its own kind.

#include "minisign.h"
#include "owned.h"

#include <vector>

namespace SignatureKinds {

enum class Pairing {
    SecretKey,         // the key file holds a secret key, of any kind; none of it is read
    Swapped,           // a signature where the key belongs, and a public key where the signature does
    KeyUnloadable,     // the key file holds no public key read here
    SignatureDamaged,  // a minisign or signify key, and a signature that starts like theirs but is not whole
    KindsDiffer,       // a key and a signature of kinds that cannot go together
    Minisign,          // a minisign or signify key and signature, read into Files
    OpenPgp,           // an OpenPGP key file with an OpenPGP signature, or one the helper must read
    Pem,               // a PEM public key (in Files) and bytes that are no minisign or signify signature
};

struct Files {
    Minisign::PublicKey minisignKey;
    Minisign::Signature minisignSignature;
    Pkey pemKey;
    bool keyIsSignature = false;  // for KeyUnloadable: the key file holds a signature
};

Pairing pair(const std::vector<unsigned char>& keyFile, const std::vector<unsigned char>& signatureFile,
             Files& files);

// The key alone, for a message that carries its own signature (a
// cleartext-signed one, OpenPGP's): SecretKey, OpenPgp, KindsDiffer for a
// public key of another kind, or KeyUnloadable.
Pairing pairCarried(const std::vector<unsigned char>& keyFile, Files& files);

}  // namespace SignatureKinds

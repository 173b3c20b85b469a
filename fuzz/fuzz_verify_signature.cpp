// Verifier::verifySignature with an arbitrary public key, data file and
// signature. The key comes from the input, so the fuzzer chooses its type
// (the seeds hold one of each kind the engine knows) and mutates it, either
// as PEM text or as the DER inside it, which keeps the armour intact so that
// mutations reach the key decoders instead of the base64 reader.
//
// Input layout (make_signature_seeds.sh writes seeds in it):
//   1 byte    key form: even = the key bytes are the key file's text,
//             odd = they are DER, armoured here as a PEM "PUBLIC KEY"
//   2 bytes   key length, big-endian, then the key bytes
//   2 bytes   data length, big-endian, then the data file's bytes
//   the rest  the signature file's bytes
// A length past the end of the input takes what is left.
//
// Oracle: the answer must be one of the pairs the engine may give for a
// readable data file, and it must agree with OpenSSL's own one-shot
// verification of the same key text, signature and data held in memory: a key
// is refused exactly when OpenSSL cannot read it, and "valid" comes exactly
// when OpenSSL says the signature verifies.
//
// A signature that reads whole as minisign's or signify's must instead get
// the sentence that the kinds differ; a whole minisign key is left to
// fuzz_minisign, and a key or a signature that starts like an OpenPGP one to
// fuzz_openpgp (the engine would hand it to the helper program).
//
// OpenSSL is not instrumented, so its key decoders are invisible to the
// fuzzer's coverage: an RSA key and a DSA key take the same path through the
// engine. Each (key type, key size, outcome) seen marks a counter of its own,
// which libFuzzer reads as coverage, so that it keeps and mutates an input of
// every kind instead of the first that reached each engine path.

#include "fuzz_temp_dir.h"
#include "minisign.h"
#include "openpgp.h"
#include "owned.h"
#include "verifier.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string gDataPath, gKeyPath, gSigPath;

struct Bytes {
    const uint8_t* data;
    size_t size;
};

// Takes a two-byte length and then that many bytes (or all that is left).
Bytes takeLengthPrefixed(const uint8_t*& in, size_t& left) {
    size_t length = 0;
    for (int i = 0; i < 2 && left > 0; ++i, ++in, --left) length = (length << 8) | *in;
    if (length > left) length = left;
    const Bytes part{in, length};
    in += length;
    left -= length;
    return part;
}

// PEM armour around any bytes, none included, in 64-character lines.
std::string armoured(Bytes der) {
    std::string text = "-----BEGIN PUBLIC KEY-----\n";
    for (size_t at = 0; at < der.size; at += 48) {
        unsigned char line[65];
        const size_t n = der.size - at < 48 ? der.size - at : 48;
        const int length = EVP_EncodeBlock(line, der.data + at, static_cast<int>(n));
        text.append(reinterpret_cast<const char*>(line), static_cast<size_t>(length));
        text += '\n';
    }
    return text + "-----END PUBLIC KEY-----\n";
}

enum class Reference { KeyRefused, CannotVerify, Valid, NotValid };

struct ReferenceAnswer {
    Reference verdict;
    int keyKind;  // an index into kKeyKinds, or kKeyKindCount for any other
    int sizeClass;
};

const int kKeyKinds[] = {EVP_PKEY_RSA, EVP_PKEY_RSA_PSS, EVP_PKEY_EC, EVP_PKEY_DSA, EVP_PKEY_ED25519, EVP_PKEY_ED448};
constexpr int kKeyKindCount = sizeof kKeyKinds / sizeof kKeyKinds[0];
constexpr int kSizeClasses = 4;  // up to 256 bits, 512, 2048, larger
constexpr int kOutcomes = 5;     // refused, cannot verify, valid, invalid, error

__attribute__((section("__libfuzzer_extra_counters"))) uint8_t gSeen[(kKeyKindCount + 1) * kSizeClasses * kOutcomes];

void markSeen(const ReferenceAnswer& ref, int outcome) {
    const size_t i = (static_cast<size_t>(ref.keyKind) * kSizeClasses + static_cast<size_t>(ref.sizeClass)) * kOutcomes +
                     static_cast<size_t>(outcome);
    if (gSeen[i] < 255) ++gSeen[i];
}

ReferenceAnswer referenceVerdict(const std::string& keyText, Bytes data, Bytes sig) {
    // The key is parsed from its bytes held in memory, as the engine does
    // after reading the file: the PEM parser is OpenSSL's, and so is its
    // handling of odd bytes.
    Pkey key;
    {
        Bio text(BIO_new_mem_buf(keyText.data(), static_cast<int>(keyText.size())));
        if (!text) std::abort();
        key.reset(PEM_read_bio_PUBKEY(text.get(), nullptr, nullptr, nullptr));
    }
    ReferenceAnswer answer{Reference::KeyRefused, kKeyKindCount, 0};
    if (!key) return answer;
    const int id = EVP_PKEY_get_base_id(key.get());
    answer.keyKind = 0;
    while (answer.keyKind < kKeyKindCount && kKeyKinds[answer.keyKind] != id) ++answer.keyKind;
    const int bits = EVP_PKEY_get_bits(key.get());
    answer.sizeClass = bits <= 256 ? 0 : bits <= 512 ? 1 : bits <= 2048 ? 2 : 3;

    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx) std::abort();
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        answer.verdict = Reference::CannotVerify;
        return answer;
    }
    static const uint8_t kNoBytes = 0;
    const int r = EVP_DigestVerify(ctx.get(), sig.size == 0 ? &kNoBytes : sig.data, sig.size,
                                   data.size == 0 ? &kNoBytes : data.data, data.size);
    answer.verdict = r == 1 ? Reference::Valid : Reference::NotValid;
    return answer;
}

[[noreturn]] void fail(const VerificationOutput& out, const char* why) {
    std::fprintf(stderr, "verifySignature: %s (status %d, \"%s\")\n", why, static_cast<int>(out.status),
                 out.message.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& dir = fuzzTempDir();
    gDataPath = dir + "/data";
    gKeyPath = dir + "/key.pem";
    gSigPath = dir + "/data.sig";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 5) return -1;  // not in the layout; keep it out of the corpus
    const bool keyIsDer = (input[0] & 1) != 0;
    const uint8_t* in = input + 1;
    size_t left = size - 1;
    const Bytes keyBytes = takeLengthPrefixed(in, left);
    const Bytes data = takeLengthPrefixed(in, left);
    const Bytes sig{in, left};

    const std::string keyText = keyIsDer ? armoured(keyBytes)
                                         : std::string(reinterpret_cast<const char*>(keyBytes.data), keyBytes.size);
    writeWholeFile(gKeyPath, reinterpret_cast<const uint8_t*>(keyText.data()), keyText.size());
    writeWholeFile(gDataPath, data.data, data.size);
    writeWholeFile(gSigPath, sig.data, sig.size);

    // A whole minisign or signify key, or one that starts like an OpenPGP
    // key, takes its own path, which fuzz_minisign and fuzz_openpgp cover; a
    // whole signature of theirs goes with no PEM key.
    const std::vector<unsigned char> keyFile(keyText.begin(), keyText.end());
    Minisign::PublicKey minisignKey;
    if (Minisign::readPublicKey(keyFile, minisignKey) == Minisign::Read::Done) return -1;
    if (OpenPgp::looksLikeKey(keyFile)) return -1;
    const std::vector<unsigned char> signatureFile(sig.data, sig.data + sig.size);
    // Bytes that start like an OpenPGP signature are read by the OpenPGP
    // helper, a child process, which a fuzzer does not start; fuzz_openpgp
    // runs the helper's reading of them in process.
    if (OpenPgp::looksLikeSignature(signatureFile)) return -1;
    Minisign::Signature minisignSignature;
    const bool otherKindSigned = Minisign::readSignature(signatureFile, minisignSignature) == Minisign::Read::Done;

    const VerificationOutput out = Verifier::verifySignature(gDataPath, gSigPath, gKeyPath);
    ERR_clear_error();
    const ReferenceAnswer want = referenceVerdict(keyText, data, sig);
    ERR_clear_error();

    using S = VerificationStatus;
    // A secret key where the public key belongs is named as one, and only
    // a file that is one: a PEM private key's armor line, or a minisign or
    // OpenPGP secret key as their readers tell them.
    if (out.status == S::SecretKeyGiven) {
        const bool pemPrivate = keyText.find("PRIVATE KEY-----") != std::string::npos;
        if (!pemPrivate && !Minisign::isSecretKey(keyFile) &&
            OpenPgp::unusableKind(keyFile) != OpenPgp::Unusable::SecretKey) {
            fail(out, "a key file named a secret key that is not one");
        }
        return 0;
    }
    // A signature given as the key and a public key as the signature.
    if (out.status == S::KeyAndSignatureSwapped) {
        Minisign::Signature keyAsSignature;
        if (Minisign::readSignature(keyFile, keyAsSignature) != Minisign::Read::Done &&
            !OpenPgp::looksLikeSignature(keyFile)) {
            fail(out, "key and signature called swapped, yet the key file is no signature");
        }
        return 0;
    }
    if (otherKindSigned && want.verdict != Reference::KeyRefused) {
        if (out.status != S::KindsDiffer) fail(out, "a PEM key with another kind's signature, yet no word of their kinds");
        return 0;
    }
    const bool keyRefused = out.status == S::CryptoError && out.message == "Failed to load public key.";
    const bool valid = out.status == S::Success && out.message == "Signature valid. File is authentic.";
    const bool invalid = out.status == S::SignatureInvalid &&
                         out.message == "Signature invalid. File may have been tampered with.";
    const bool error = out.status == S::CryptoError && out.message == "Error during signature verification.";
    if (!keyRefused && !valid && !invalid && !error) fail(out, "an answer the engine must not give here");

    int outcome = 4;  // an error while verifying
    if (keyRefused) outcome = 0;
    else if (want.verdict == Reference::CannotVerify) outcome = 1;
    else if (valid) outcome = 2;
    else if (invalid) outcome = 3;
    markSeen(want, outcome);

    switch (want.verdict) {
        case Reference::KeyRefused:
            if (!keyRefused) fail(out, "OpenSSL cannot read this key, yet it was not refused");
            break;
        case Reference::CannotVerify:
            if (!error) fail(out, "OpenSSL cannot verify with this key, yet there was a verdict");
            break;
        case Reference::Valid:
            if (!valid) fail(out, "OpenSSL accepts this signature, the engine did not");
            break;
        case Reference::NotValid:
            if (!invalid && !error) fail(out, "OpenSSL rejects this signature, the engine did not");
            break;
    }
    return 0;
}

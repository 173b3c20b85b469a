// Verifier::verifySignature with an arbitrary public key file and signature
// file over one fixed data file. Input layout: two bytes (big-endian) giving
// the key file's length, the key file's bytes, then the signature file's bytes
// to the end. make_signature_seeds.sh writes seeds in this layout.
//
// Oracle: the answer must be one of the pairs the engine may give for a
// readable data file, and it must agree with OpenSSL's own one-shot
// verification of the same key, signature and data held in memory: a key is
// refused exactly when OpenSSL cannot read it, and "valid" comes exactly when
// OpenSSL says the signature verifies.

#include "fuzz_temp_dir.h"
#include "owned.h"
#include "verifier.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Also written by make_signature_seeds.sh: the seeds' signatures are over it.
const char kSignedData[] = "Quorvanta signed data for fuzzing.\n";

std::string gDataPath, gKeyPath, gSigPath;

enum class Reference { KeyRefused, CannotVerify, Valid, NotValid };

Reference referenceVerdict(const uint8_t* keyText, size_t keyLength, const uint8_t* sig, size_t sigLength) {
    // The key is parsed from its bytes held in memory, as the engine does
    // after reading the file: the PEM parser is OpenSSL's, and so is its
    // handling of odd bytes.
    static const uint8_t kNoText = 0;
    Pkey key;
    {
        Bio text(BIO_new_mem_buf(keyLength == 0 ? &kNoText : keyText, static_cast<int>(keyLength)));
        if (!text) std::abort();
        key.reset(PEM_read_bio_PUBKEY(text.get(), nullptr, nullptr, nullptr));
    }
    if (!key) return Reference::KeyRefused;
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx) std::abort();
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return Reference::CannotVerify;
    }
    const int r = EVP_DigestVerify(ctx.get(), sig, sigLength,
                                   reinterpret_cast<const unsigned char*>(kSignedData),
                                   sizeof kSignedData - 1);
    return r == 1 ? Reference::Valid : Reference::NotValid;
}

[[noreturn]] void fail(const VerificationOutput& out, const char* why) {
    std::fprintf(stderr, "verifySignature: %s (status %d, \"%s\")\n", why, static_cast<int>(out.status),
                 out.message.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& dir = fuzzTempDir();
    gDataPath = dir + "/data.txt";
    gKeyPath = dir + "/key.pem";
    gSigPath = dir + "/data.sig";
    writeWholeFile(gDataPath, reinterpret_cast<const uint8_t*>(kSignedData), sizeof kSignedData - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return -1;  // not in the layout; keep it out of the corpus
    size_t keyLength = (static_cast<size_t>(data[0]) << 8) | data[1];
    data += 2;
    size -= 2;
    if (keyLength > size) keyLength = size;
    const uint8_t* sig = data + keyLength;
    const size_t sigLength = size - keyLength;
    writeWholeFile(gKeyPath, data, keyLength);
    writeWholeFile(gSigPath, sig, sigLength);

    const VerificationOutput out = Verifier::verifySignature(gDataPath, gSigPath, gKeyPath);
    ERR_clear_error();
    const Reference want = referenceVerdict(data, keyLength, sig, sigLength);
    ERR_clear_error();

    using S = VerificationStatus;
    const bool keyRefused = out.status == S::CryptoError && out.message == "Failed to load public key.";
    const bool valid = out.status == S::Success && out.message == "Signature valid. File is authentic.";
    const bool invalid = out.status == S::SignatureInvalid &&
                         out.message == "Signature invalid. File may have been tampered with.";
    const bool error = out.status == S::CryptoError && out.message == "Error during signature verification.";
    if (!keyRefused && !valid && !invalid && !error) fail(out, "an answer the engine must not give here");

    switch (want) {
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

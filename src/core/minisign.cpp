/*
 * Reads minisign and signify public keys and signatures, checks them with OpenSSL's Ed25519, and
 * formats keys for display. Each reader uses looksLikeSignifyText to return Other for unrelated
 * files, then readSignifyText for the decoded payload. A payload of the wrong size, tag or
 * trusted-comment shape gives Damaged. A payload is a two-byte algorithm tag, the 8-byte key
 * number, then the 32-byte key or 64-byte signature, copied out in that order. The EVP_PKEY that
 * toPkey wraps is the key that holdsOverHash and trustedCommentHolds verify with.
 */
#include "minisign.h"

#include "shown_text.h"
#include "signify_text.h"

#include <openssl/evp.h>

#include <cstring>

namespace Minisign {

namespace {

// Every payload begins with one of these two-byte tags; "Ed" signs the bytes themselves and "ED"
// signs their hash.
constexpr size_t kAlgorithmSize = 2;
const unsigned char kEd[kAlgorithmSize] = {'E', 'd'};
const unsigned char kPrehashed[kAlgorithmSize] = {'E', 'D'};

}  // namespace

Read readPublicKey(const std::vector<unsigned char>& bytes, PublicKey& key) {
    if (!looksLikeSignifyText(bytes)) return Read::Other;
    const std::optional<SignifyText> text = readSignifyText(bytes);
    // A key has no trusted comment, and always signs with Ed25519.
    const size_t size = kAlgorithmSize + key.keyNumber.size() + key.key.size();
    // The size is exact: 2 + 8 + 32 = 42 bytes, so a longer or shorter payload is Damaged, never
    // truncated.
    if (!text || text->trusted || text->payload.size() != size) return Read::Damaged;
    const unsigned char* at = text->payload.data();
    if (std::memcmp(at, kEd, kAlgorithmSize) != 0) return Read::Damaged;
    at += kAlgorithmSize;
    std::memcpy(key.keyNumber.data(), at, key.keyNumber.size());
    at += key.keyNumber.size();
    std::memcpy(key.key.data(), at, key.key.size());
    return Read::Done;
}

bool isSecretKey(const std::vector<unsigned char>& bytes) {
    if (!looksLikeSignifyText(bytes)) return false;
    const std::optional<SignifyText> text = readSignifyText(bytes);
    if (!text || text->trusted) return false;
    const std::vector<unsigned char>& p = text->payload;
    // minisign: "Ed", its key derivation ("Sc", or nothing for an
    // unencrypted key), "B2" for its checksum, then salt, limits and the
    // sealed key, 158 bytes in all. signify: "Ed", "BK" (bcrypt), rounds,
    // salt, checksum, key number and key, 104 bytes.
    const bool minisignKey = p.size() == 158 && p[0] == 'E' && p[1] == 'd' && p[4] == 'B' && p[5] == '2';
    // Only size and tag bytes are tested, so a secret key is recognised without decoding any of
    // it.
    const bool signifyKey = p.size() == 104 && p[0] == 'E' && p[1] == 'd' && p[2] == 'B' && p[3] == 'K';
    return minisignKey || signifyKey;
}

Read readSignature(const std::vector<unsigned char>& bytes, Signature& signature) {
    if (!looksLikeSignifyText(bytes)) return Read::Other;
    const std::optional<SignifyText> text = readSignifyText(bytes);
    // 2 + 8 + 64 = 74 bytes for either tag.
    const size_t size = kAlgorithmSize + signature.keyNumber.size() + signature.signature.size();
    if (!text || text->payload.size() != size) return Read::Damaged;
    const unsigned char* at = text->payload.data();
    if (std::memcmp(at, kEd, kAlgorithmSize) == 0) {
        signature.over = Signed::Bytes;
    } else if (std::memcmp(at, kPrehashed, kAlgorithmSize) == 0 && text->trusted) {
        // Only minisign prehashes, and its signatures always carry the comment.
        signature.over = Signed::Blake2b512;
    } else {
        return Read::Damaged;
    }
    at += kAlgorithmSize;
    std::memcpy(signature.keyNumber.data(), at, signature.keyNumber.size());
    at += signature.keyNumber.size();
    std::memcpy(signature.signature.data(), at, signature.signature.size());

    signature.hasTrustedComment = text->trusted;
    signature.trustedComment = text->trustedComment;
    // Zeroed first so a signature without a trusted comment leaves no earlier caller's bytes in
    // it.
    signature.globalSignature.fill(0);
    if (text->trusted) {
        // The global signature is Ed25519's 64 bytes; any other trusted payload size makes the
        // whole signature Damaged.
        if (text->trustedPayload.size() != signature.globalSignature.size()) return Read::Damaged;
        std::memcpy(signature.globalSignature.data(), text->trustedPayload.data(), signature.globalSignature.size());
    }
    return Read::Done;
}

Pkey toPkey(const PublicKey& key) {
    return Pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
}

int holdsOverHash(const Signature& signature, EVP_PKEY* key, const unsigned char* hash, size_t length) {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) return -1;
    return EVP_DigestVerify(ctx.get(), signature.signature.data(), signature.signature.size(), hash, length);
}

bool trustedCommentHolds(const Signature& signature, EVP_PKEY* key) {
    if (!signature.hasTrustedComment) return true;
    // The signed message is the 64 signature bytes followed directly by the comment's bytes, with
    // no separator.
    std::vector<unsigned char> message(signature.signature.begin(), signature.signature.end());
    message.insert(message.end(), signature.trustedComment.begin(), signature.trustedComment.end());
    MdCtx ctx(EVP_MD_CTX_new());
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) == 1 &&
           EVP_DigestVerify(ctx.get(), signature.globalSignature.data(), signature.globalSignature.size(),
                            message.data(), message.size()) == 1;
}

std::string keyNumberText(const KeyNumber& number) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Walks from the last byte to the first, so the little-endian number prints most significant
    // first: a last byte 0xAB puts "AB" at the start.
    for (size_t i = number.size(); i-- > 0;) {
        text += digits[number[i] >> 4];
        text += digits[number[i] & 0x0f];
    }
    return text;
}

std::string publicKeyLine(const PublicKey& key) {
    std::vector<unsigned char> payload(kEd, kEd + kAlgorithmSize);
    payload.insert(payload.end(), key.keyNumber.begin(), key.keyNumber.end());
    payload.insert(payload.end(), key.key.begin(), key.key.end());
    // Base64 takes 4 characters per 3 bytes, rounded up, plus one for the NUL EVP_EncodeBlock
    // writes: 42 bytes give 4 * 14 + 1 = 57.
    std::string line(4 * ((payload.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&line[0]), payload.data(),
                                       static_cast<int>(payload.size()));
    // Trims the NUL (57 down to 56); a failed encoding leaves an empty line.
    line.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return line;
}

std::string signerLine(const PublicKey& key, const Signature& signature, bool valid) {
    std::string line = "Public key " + publicKeyLine(key) + ", key number " + keyNumberText(signature.keyNumber);
    // An invalid signature's comment is withheld, since nothing vouches for it.
    if (valid && signature.hasTrustedComment) line += ", trusted comment: " + ShownText::fromFile(signature.trustedComment);
    return line;
}

}  // namespace Minisign

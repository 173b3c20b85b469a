#pragma once
// minisign's key and signature files made in a test with an OpenSSL Ed25519
// key, for checks that need a signed file of a chosen size or content; the
// fixtures made by minisign itself pin the format.

#include <openssl/evp.h>

#include <string>

namespace minisign_files {

inline std::string base64(const std::string& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

inline std::string ed25519Sign(EVP_PKEY* key, const std::string& message) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string signature(64, '\0');
    size_t length = signature.size();
    const bool signedOk = ctx != nullptr && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                          EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(&signature[0]), &length,
                                         reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return signedOk && length == 64 ? signature : std::string();
}

const char kKeyNumber[] = "\x10\x32\x54\x76\x98\xba\xdc\xfe";  // printed FEDCBA9876543210

// The public key file's text for key, with kKeyNumber.
inline std::string publicKeyText(EVP_PKEY* key) {
    std::string raw(32, '\0');
    size_t length = raw.size();
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(&raw[0]), &length);
    return "untrusted comment: minisign public key FEDCBA9876543210\n" +
           base64("Ed" + std::string(kKeyNumber, 8) + raw) + "\n";
}

// A signature file over content: prehashed ("ED", over its BLAKE2b-512) or
// not ("Ed", over the bytes), with a trusted comment.
inline std::string signatureText(EVP_PKEY* key, const std::string& content, bool prehashed) {
    std::string message = content;
    if (prehashed) {
        unsigned char hash[64];
        unsigned int length = 0;
        EVP_Digest(content.data(), content.size(), hash, &length, EVP_blake2b512(), nullptr);
        message.assign(reinterpret_cast<const char*>(hash), length);
    }
    const std::string signature = ed25519Sign(key, message);
    const std::string comment = "timestamp:0 file:data";
    return "untrusted comment: signature from minisign secret key\n" +
           base64(std::string(prehashed ? "ED" : "Ed") + std::string(kKeyNumber, 8) + signature) +
           "\ntrusted comment: " + comment + "\n" + base64(ed25519Sign(key, signature + comment)) + "\n";
}

}  // namespace minisign_files

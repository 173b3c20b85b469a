/*
 * Turns the digest table into working code: hexadecimal text of digest bytes, an OpenSSL digest
 * fed piece by piece, ASCII lower-casing, and lookups of a table row by index, OpenSSL name or
 * line name.
 */
#include "digests.h"

#include <openssl/evp.h>

#include <algorithm>

// Each byte becomes two lowercase digits, high half first: 0xA7 gives "a7".
std::string hexText(const unsigned char* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text(length * 2, '\0');
    for (size_t i = 0; i < length; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return text;
}

DigestStream::DigestStream(const std::string& opensslName) {
    const EVP_MD* md = EVP_get_digestbyname(opensslName.c_str());
    // ctx_ stays nullptr for an unknown name, a failed allocation or a failed init, so ok() is
    // false and update() and finish() fail.
    if (md == nullptr || (ctx_ = EVP_MD_CTX_new()) == nullptr) return;
    if (EVP_DigestInit_ex(ctx_, md, nullptr) != 1) {
        EVP_MD_CTX_free(ctx_);
        ctx_ = nullptr;
    }
}

DigestStream::~DigestStream() { EVP_MD_CTX_free(ctx_); }

bool DigestStream::update(const unsigned char* bytes, size_t length) {
    return ctx_ != nullptr && EVP_DigestUpdate(ctx_, bytes, length) == 1;
}

std::string DigestStream::finish() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // length gives the real size, e.g. 32 bytes for SHA256, so 64 digits.
    if (ctx_ == nullptr || EVP_DigestFinal_ex(ctx_, value, &length) != 1) return "";
    return hexText(value, length);
}

std::string toLower(const std::string& text) {
    std::string lowered = text;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

const Digest& digestAt(int32_t index) {
    // Row 2 of kDigests is SHA-256.
    return index >= 0 && index < kDigestCount ? kDigests[index] : kDigests[2];
}

namespace {

// Names are ASCII: only its letters have a case to set aside.
bool sameLetters(const std::string& text, const char* name) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const std::string row = name;
    // The four-iterator std::equal also needs equal lengths, so "SHA" never matches "SHA256".
    return std::equal(text.begin(), text.end(), row.begin(), row.end(),
                      [&fold](char a, char b) { return fold(a) == fold(b); });
}

}  // namespace

const Digest* digestNamed(const std::string& name) {
    for (const Digest& d : kDigests) {
        if (sameLetters(name, d.opensslName)) return &d;
    }
    return nullptr;
}

int32_t digestNamedInLine(const std::string& name) {
    // Rows are tried weakest first and the first match wins; nullptr slots are skipped.
    for (int32_t k = 0; k < kDigestCount; ++k) {
        for (const char* lineName : kDigests[k].lineNames) {
            if (lineName != nullptr && sameLetters(name, lineName)) return k;
        }
    }
    return -1;
}

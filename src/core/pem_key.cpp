#include "pem_key.h"

#include <openssl/pem.h>

#include <string>

namespace Pem {

Pkey publicKey(const std::vector<unsigned char>& text) {
    static const unsigned char kNoText = 0;
    Bio bio(BIO_new_mem_buf(text.empty() ? &kNoText : text.data(), static_cast<int>(text.size())));
    return Pkey(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

bool holdsPrivateKey(const std::vector<unsigned char>& text) {
    const std::string body(text.begin(), text.end());
    for (size_t begin = body.find("-----BEGIN "); begin != std::string::npos;
         begin = body.find("-----BEGIN ", begin + 1)) {
        const size_t lineEnd = body.find_first_of("\r\n", begin);
        const std::string line = body.substr(begin, lineEnd == std::string::npos ? std::string::npos : lineEnd - begin);
        if (line.size() >= 16 && line.compare(line.size() - 16, 16, "PRIVATE KEY-----") == 0) return true;
    }
    return false;
}

bool verifiesInOneShot(const EVP_PKEY* key) {
    return EVP_PKEY_is_a(key, "ED25519") == 1 || EVP_PKEY_is_a(key, "ED448") == 1;
}

int runOneShot(void* context) {
    const auto* call = static_cast<const OneShotCall*>(context);
    return EVP_DigestVerify(call->ctx, call->signature, call->signatureLength, call->data, call->dataLength);
}

}  // namespace Pem

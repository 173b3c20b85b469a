// minisign's and signify's key and signature readers on arbitrary bytes, and
// the trusted comment's check on whatever key and signature they accept.
//
// Input layout (make_minisign_seeds.sh writes seeds in it):
//   2 bytes   key length, big-endian, then the key file's bytes
//   the rest  the signature file's bytes
// A length past the end of the input takes what is left.
//
// Oracle: a file is "not one of these" exactly when it lacks the first
// label; whatever is read whole is read again, unchanged, from the file
// written back from what was read (the shape has one spelling per content,
// but for the line ends and the last newline, which the rewrite normalises);
// and a file the text reader refuses is never read as a key or signature.

#include "minisign.h"
#include "signify_text.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string base64(const std::vector<unsigned char>& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(n));
    return text;
}

void check(bool holds) {
    if (!holds) std::abort();
}

// The first line of the file as read, with the text's own fields after it.
std::vector<unsigned char> rewritten(const std::vector<unsigned char>& file, const SignifyText& text) {
    std::string out;
    for (unsigned char c : file) {
        if (c == '\n') break;
        out += static_cast<char>(c);
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    out += "\n" + base64(text.payload) + "\n";
    if (text.trusted) out += "trusted comment: " + text.trustedComment + "\n" + base64(text.trustedPayload) + "\n";
    return {out.begin(), out.end()};
}

void readOne(const std::vector<unsigned char>& file) {
    const bool labelled = looksLikeSignifyText(file);
    const std::optional<SignifyText> text = readSignifyText(file);
    check(labelled || !text);
    if (text) {
        const std::optional<SignifyText> again = readSignifyText(rewritten(file, *text));
        check(again && again->payload == text->payload && again->trusted == text->trusted &&
              again->trustedComment == text->trustedComment && again->trustedPayload == text->trustedPayload);
    }
    Minisign::PublicKey key;
    const Minisign::Read asKey = Minisign::readPublicKey(file, key);
    Minisign::Signature signature;
    const Minisign::Read asSignature = Minisign::readSignature(file, signature);
    for (const Minisign::Read read : {asKey, asSignature}) {
        check((read == Minisign::Read::Other) == !labelled);
        check(read != Minisign::Read::Done || text);
    }
    // No file is both: a key's payload is 42 bytes, a signature's 74.
    check(asKey != Minisign::Read::Done || asSignature != Minisign::Read::Done);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t keyLength = 0;
    for (int i = 0; i < 2 && size > 0; ++i, ++data, --size) keyLength = (keyLength << 8) | *data;
    if (keyLength > size) keyLength = size;
    const std::vector<unsigned char> keyFile(data, data + keyLength);
    const std::vector<unsigned char> signatureFile(data + keyLength, data + size);
    readOne(keyFile);
    readOne(signatureFile);

    Minisign::PublicKey key;
    Minisign::Signature signature;
    if (Minisign::readPublicKey(keyFile, key) == Minisign::Read::Done &&
        Minisign::readSignature(signatureFile, signature) == Minisign::Read::Done) {
        // Any 32 bytes make a raw Ed25519 key; the check may say no, never fail.
        const Pkey pkey = Minisign::toPkey(key);
        check(pkey != nullptr);
        Minisign::trustedCommentHolds(signature, pkey.get());
        check(Minisign::keyNumberText(key.keyNumber).size() == 16);
    }
    ERR_clear_error();
    return 0;
}

// The OpenPGP unit on arbitrary key and signature files, over a small data
// file: what it recognises, and the library's reading of both through it.
//
// Input layout (make_openpgp_seeds.sh writes seeds in it):
//   2 bytes   key length, big-endian, then the key file's bytes
//   2 bytes   signature length, big-endian, then the signature file's bytes
//   the rest  the data
// A length past the end of the input takes what is left.
//
// Oracle: a signature file is "not OpenPGP" exactly when it neither starts
// with a signature packet's header nor has, as the first armor line that
// starts a line of it, a signature's or a message's; a verdict of Valid
// needs a signature file read whole and names every key that made one, each
// by its fingerprint, at most once; and data whose reading fails never gets
// Valid, whatever the files hold.

#include "openpgp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

std::vector<unsigned char> take(const uint8_t*& data, size_t& size) {
    size_t length = 0;
    for (int i = 0; i < 2 && size > 0; ++i, ++data, --size) length = (length << 8) | *data;
    if (length > size) length = size;
    std::vector<unsigned char> bytes(data, data + length);
    data += length;
    size -= length;
    return bytes;
}

// The data in pieces as the library asks for them; with failAt set, the
// read that reaches that offset fails.
class Bytes : public OpenPgp::DataSource {
public:
    Bytes(const std::vector<unsigned char>& bytes, size_t failAt) : bytes_(bytes), failAt_(failAt) {}
    bool read(unsigned char* buffer, size_t length, size_t& got) override {
        got = 0;
        const size_t left = bytes_.size() - at_;
        const size_t n = length < left ? length : left;
        if (at_ + n >= failAt_) return false;
        if (n > 0) std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        got = n;
        return true;
    }

private:
    const std::vector<unsigned char>& bytes_;
    size_t failAt_;
    size_t at_ = 0;
};

bool startsWith(const std::string& text, size_t at, const std::string& prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

bool startsLikeASignature(const std::vector<unsigned char>& bytes) {
    if (!bytes.empty() && (bytes[0] & 0x80) != 0) {
        const int tag = (bytes[0] & 0x40) != 0 ? (bytes[0] & 0x3f) : ((bytes[0] >> 2) & 0x0f);
        if (tag == 2) return true;
    }
    const std::string text(bytes.begin(), bytes.end());
    const std::string bom = "\xEF\xBB\xBF";
    // A binary file is no text, unless a byte-order mark starts it.
    if (!text.empty() && (bytes[0] & 0x80) != 0 && !startsWith(text, 0, bom)) return false;
    for (size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
        const size_t at = line == 0 && startsWith(text, 0, bom) ? bom.size() : line;
        if (startsWith(text, at, "-----BEGIN PGP ")) {
            return startsWith(text, at, "-----BEGIN PGP SIGNATURE-----") ||
                   startsWith(text, at, "-----BEGIN PGP MESSAGE-----");
        }
        if (text.find('\n', line) == std::string::npos) break;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> keyFile = take(data, size);
    const std::vector<unsigned char> signatureFile = take(data, size);
    const std::vector<unsigned char> signed_(data, data + size);

    const OpenPgp::Read read = OpenPgp::readSignature(signatureFile);
    check((read == OpenPgp::Read::Other) == !startsLikeASignature(signatureFile));
    (void)OpenPgp::looksLikeKey(keyFile);
    (void)OpenPgp::unusableKind(keyFile);
    (void)OpenPgp::unusableKind(signatureFile);

    Bytes whole(signed_, SIZE_MAX);
    const OpenPgp::Result result = OpenPgp::verify(keyFile, signatureFile, whole);
    if (result.outcome == OpenPgp::Outcome::Valid) {
        check(read == OpenPgp::Read::Done);
        check(!result.signers.empty());
        for (size_t i = 0; i < result.signers.size(); ++i) {
            check(!result.signers[i].fingerprint.empty());
            for (size_t j = 0; j < i; ++j) {
                check(result.signers[j].fingerprint != result.signers[i].fingerprint ||
                      result.signers[j].subkeyFingerprint != result.signers[i].subkeyFingerprint);
            }
        }
        // The same files, with the data's reading failing at its last byte
        // (or at once, for empty data).
        Bytes failing(signed_, signed_.empty() ? 0 : signed_.size() - 1);
        check(OpenPgp::verify(keyFile, signatureFile, failing).outcome != OpenPgp::Outcome::Valid);
    }
    return 0;
}

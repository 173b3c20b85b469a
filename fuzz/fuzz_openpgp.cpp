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
// with the armor line nor with a signature packet's header; a verdict of
// Valid needs a signature file read whole and names the key that made it;
// and data whose reading fails never gets Valid, whatever the files hold.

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

bool startsLikeASignature(const std::vector<unsigned char>& bytes) {
    size_t at = 0;
    while (at < bytes.size() && std::strchr(" \t\r\n", bytes[at]) != nullptr && bytes[at] != '\0') ++at;
    static const char armor[] = "-----BEGIN PGP SIGNATURE-----";
    if (bytes.size() - at >= sizeof armor - 1 && std::memcmp(bytes.data() + at, armor, sizeof armor - 1) == 0) {
        return true;
    }
    if (bytes.empty() || (bytes[0] & 0x80) == 0) return false;
    const int tag = (bytes[0] & 0x40) != 0 ? (bytes[0] & 0x3f) : ((bytes[0] >> 2) & 0x0f);
    return tag == 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> keyFile = take(data, size);
    const std::vector<unsigned char> signatureFile = take(data, size);
    const std::vector<unsigned char> signed_(data, data + size);

    const OpenPgp::Read read = OpenPgp::readSignature(signatureFile);
    check((read == OpenPgp::Read::Other) == !startsLikeASignature(signatureFile));
    (void)OpenPgp::looksLikeKey(keyFile);

    Bytes whole(signed_, SIZE_MAX);
    const OpenPgp::Result result = OpenPgp::verify(keyFile, signatureFile, whole);
    if (result.outcome == OpenPgp::Outcome::Valid) {
        check(read == OpenPgp::Read::Done);
        check(!result.fingerprint.empty() || !result.keyId.empty());
        // The same files, with the data's reading failing at its last byte
        // (or at once, for empty data).
        Bytes failing(signed_, signed_.empty() ? 0 : signed_.size() - 1);
        check(OpenPgp::verify(keyFile, signatureFile, failing).outcome != OpenPgp::Outcome::Valid);
    }
    return 0;
}

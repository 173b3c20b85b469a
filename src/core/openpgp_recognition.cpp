// OpenPGP keys and signatures told from other files by their first bytes,
// without the library: the engine decides which check a pair of files gets
// before any helper is started.
#include "openpgp.h"

#include <cstring>

namespace {

const char kArmoredKey[] = "-----BEGIN PGP PUBLIC KEY BLOCK-----";
const char kArmoredSignature[] = "-----BEGIN PGP SIGNATURE-----";

// The packet tag of the first packet, or -1 when the first byte is no
// packet header at all. Old-format headers carry the tag in bits 5-2, new
// ones in bits 5-0.
int firstPacketTag(const std::vector<unsigned char>& bytes) {
    if (bytes.empty() || (bytes[0] & 0x80) == 0) return -1;
    if ((bytes[0] & 0x40) != 0) return bytes[0] & 0x3f;
    return (bytes[0] >> 2) & 0x0f;
}

// Whether the text starts with the armor line, after any blank space: a
// file saved from a web page may start with a line break.
bool startsWithArmor(const std::vector<unsigned char>& bytes, const char* line) {
    size_t at = 0;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n')) {
        ++at;
    }
    const size_t length = std::strlen(line);
    return bytes.size() - at >= length && std::memcmp(bytes.data() + at, line, length) == 0;
}

constexpr int kPublicKeyTag = 6;
constexpr int kSignatureTag = 2;

}  // namespace

namespace OpenPgp {

bool looksLikeKey(const std::vector<unsigned char>& bytes) {
    return startsWithArmor(bytes, kArmoredKey) || firstPacketTag(bytes) == kPublicKeyTag;
}

bool looksLikeSignature(const std::vector<unsigned char>& bytes) {
    return startsWithArmor(bytes, kArmoredSignature) || firstPacketTag(bytes) == kSignatureTag;
}

}  // namespace OpenPgp

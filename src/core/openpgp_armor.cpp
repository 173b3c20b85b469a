#include "openpgp_armor.h"

#include <cstring>

namespace {

using OpenPgp::Armor;

const struct {
    const char* line;
    Armor kind;
} kArmorLines[] = {
    {"-----BEGIN PGP PUBLIC KEY BLOCK-----", Armor::PublicKey},
    {"-----BEGIN PGP PRIVATE KEY BLOCK-----", Armor::SecretKey},
    {"-----BEGIN PGP SIGNATURE-----", Armor::Signature},
    {"-----BEGIN PGP MESSAGE-----", Armor::Message},
    {"-----BEGIN PGP SIGNED MESSAGE-----", Armor::SignedMessage},
};
const char kArmorStart[] = "-----BEGIN PGP ";
const char kArmorEnd[] = "-----END PGP ";

bool startsWith(const std::vector<unsigned char>& bytes, size_t at, const char* text) {
    const size_t length = std::strlen(text);
    return bytes.size() - at >= length && std::memcmp(bytes.data() + at, text, length) == 0;
}

size_t nextLine(const std::vector<unsigned char>& bytes, size_t at) {
    const auto* found = static_cast<const unsigned char*>(std::memchr(bytes.data() + at, '\n', bytes.size() - at));
    return found == nullptr ? bytes.size() : static_cast<size_t>(found - bytes.data()) + 1;
}

}  // namespace

namespace OpenPgp {

// Old-format headers carry the tag in bits 5-2, new ones in bits 5-0.
int firstPacketTag(const std::vector<unsigned char>& bytes) {
    if (bytes.empty() || (bytes[0] & 0x80) == 0) return -1;
    if ((bytes[0] & 0x40) != 0) return bytes[0] & 0x3f;
    return (bytes[0] >> 2) & 0x0f;
}

std::vector<ArmorBlock> armorBlocks(const std::vector<unsigned char>& bytes) {
    std::vector<ArmorBlock> blocks;
    if (bytes.empty() || (bytes[0] & 0x80) != 0) {
        // Binary, unless the byte-order mark of UTF-8 starts a text.
        if (!startsWith(bytes, 0, "\xEF\xBB\xBF")) return blocks;
    }
    for (size_t at = 0; at < bytes.size(); at = nextLine(bytes, at)) {
        size_t line = at;
        if (line == 0 && startsWith(bytes, 0, "\xEF\xBB\xBF")) line = 3;
        if (!startsWith(bytes, line, kArmorStart)) continue;
        ArmorBlock block{Armor::Other, line, bytes.size()};
        for (const auto& known : kArmorLines) {
            if (startsWith(bytes, line, known.line)) block.kind = known.kind;
        }
        // A cleartext-signed message carries its signature's armor inside:
        // the whole rest of the file is one block.
        if (block.kind != Armor::SignedMessage) {
            for (size_t end = nextLine(bytes, line); end < bytes.size(); end = nextLine(bytes, end)) {
                if (startsWith(bytes, end, kArmorEnd)) {
                    block.end = nextLine(bytes, end);
                    break;
                }
            }
        }
        blocks.push_back(block);
        at = block.end == bytes.size() ? bytes.size() : block.end - 1;
        if (block.end == bytes.size()) break;
    }
    return blocks;
}

size_t linesBeforeSignedText(const std::vector<unsigned char>& bytes) {
    const std::vector<ArmorBlock> blocks = armorBlocks(bytes);
    if (blocks.empty() || blocks.front().kind != Armor::SignedMessage) return 0;
    size_t lines = 0;
    for (size_t at = 0; at < blocks.front().begin; at = nextLine(bytes, at)) ++lines;
    // The BEGIN line, then header lines up to the first blank one (CR aside).
    for (size_t at = blocks.front().begin; at < bytes.size();) {
        const size_t next = nextLine(bytes, at);
        ++lines;
        const size_t length = next - at;
        if (at > blocks.front().begin && (length == 1 || (length == 2 && bytes[at] == '\r'))) break;
        at = next;
    }
    return lines;
}

}  // namespace OpenPgp

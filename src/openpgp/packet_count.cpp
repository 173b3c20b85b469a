/*
 * Counts a key file's primary keys and the most user IDs any one key carries. packetsOf turns the
 * file into packet bytes by decoding every armored block's base64, or passes a binary file
 * through. eachPacket walks the packet headers and reports each tag. countKeys tallies those tags.
 */
#include "packet_count.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// OpenPGP packet tags. Subkeys have tags of their own and are not counted as keys.
constexpr int kSecretKeyTag = 5;
constexpr int kPublicKeyTag = 6;
constexpr int kUserIdTag = 13;
constexpr int kUserAttributeTag = 17;

// Returns -1 for '=' padding, whitespace and any other byte, and the decoder skips each such byte.
int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool startsWith(const unsigned char* line, size_t length, const char* text) {
    const size_t n = std::strlen(text);
    return length >= n && std::memcmp(line, text, n) == 0;
}

// The bytes of every armored block, one after another; the file itself when
// it has no armor line.
std::vector<unsigned char> packetsOf(const std::vector<unsigned char>& file) {
    enum class Where { Outside, Headers, Body } where = Where::Outside;
    bool armored = false;
    std::vector<unsigned char> packets;
    uint32_t bits = 0;
    int held = 0;
    size_t at = 0;
    while (at < file.size()) {
        const unsigned char* line = file.data() + at;
        const unsigned char* end = static_cast<const unsigned char*>(std::memchr(line, '\n', file.size() - at));
        size_t length = end != nullptr ? static_cast<size_t>(end - line) : file.size() - at;
        // On a last line with no newline, at goes one past the end, which still ends the loop.
        at += length + 1;
        while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == ' ' || line[length - 1] == '\t')) {
            --length;
        }
        // Each armor line clears the bit buffer, so bits left over from an earlier block cannot
        // shift into this one.
        if (startsWith(line, length, "-----BEGIN PGP ")) {
            armored = true;
            where = Where::Headers;
            bits = 0;
            held = 0;
            continue;
        }
        if (where == Where::Outside) continue;
        // In the body, a line starting with '=' is the checksum line and ends the block.
        if (startsWith(line, length, "-----END PGP ") || (where == Where::Body && length > 0 && line[0] == '=')) {
            where = Where::Outside;
            continue;
        }
        if (where == Where::Headers) {
            if (length == 0) where = Where::Body;
            if (length == 0 || std::memchr(line, ':', length) != nullptr) continue;
            where = Where::Body;  // no blank line after the armor line: the body starts here
        }
        for (size_t i = 0; i < length; ++i) {
            const int value = base64Value(line[i]);
            if (value < 0) continue;
            // For example, digits 'Q' and 'U' (16, 20) give bits 0x414 and held 12. One byte,
            // 0x414 >> 4 = 0x41, goes out, and 4 bits stay held.
            bits = (bits << 6) | static_cast<uint32_t>(value);
            held += 6;
            if (held >= 8) {
                held -= 8;
                packets.push_back(static_cast<unsigned char>(bits >> held));
            }
        }
    }
    // Once any armor line is seen, only the decoded bytes are returned; text outside the armor is
    // dropped.
    return armored ? packets : file;
}

// Calls onPacket(tag) for each packet, in order, until the end or the first
// header that does not fit.
template <typename OnPacket>
void eachPacket(const std::vector<unsigned char>& bytes, OnPacket onPacket) {
    const size_t size = bytes.size();
    size_t at = 0;
    auto number = [&](size_t octets, uint64_t& value) {
        if (size - at < octets) return false;
        value = 0;
        for (size_t i = 0; i < octets; ++i) value = (value << 8) | bytes[at++];
        return true;
    };
    while (at < size) {
        const unsigned char header = bytes[at++];
        if ((header & 0x80) == 0) return;
        int tag;
        uint64_t length = 0;
        // Old format: the tag sits in bits 2 to 5. Length type 0, 1 or 2 reads 1, 2 or 4 octets,
        // and type 3 runs to the end.
        if ((header & 0x40) == 0) {
            tag = (header >> 2) & 0x0f;
            const int type = header & 0x03;
            if (type == 3) {
                length = size - at;  // to the end
            } else if (!number(type == 0 ? 1 : type == 1 ? 2 : 4, length)) {
                return;
            }
        } else {
            tag = header & 0x3f;
            // New-format lengths; the pieces of partial lengths are skipped
            // as they come, and the last length is the rest's.
            for (;;) {
                uint64_t first = 0;
                if (!number(1, first)) return;
                if (first < 192) {
                    length += first;
                } else if (first < 224) {
                    uint64_t second = 0;
                    if (!number(1, second)) return;
                    // For example, first 200 and second 10 give (8 << 8) + 10 + 192 = 2250.
                    length += ((first - 192) << 8) + second + 192;
                } else if (first == 255) {
                    uint64_t four = 0;
                    if (!number(4, four)) return;
                    length += four;
                } else {
                    // A first octet from 224 to 254 is a partial piece of 2^(first & 31) bytes, so
                    // 226 gives 4. The piece is skipped and another length octet is read.
                    const uint64_t piece = uint64_t{1} << (first & 0x1f);
                    if (size - at < piece) return;
                    at += piece;
                    continue;
                }
                break;
            }
        }
        // The tag is reported before the body is checked to fit, so a truncated last packet still
        // counts.
        onPacket(tag);
        if (size - at < length) return;
        at += length;
    }
}

}  // namespace

namespace OpenPgp {

KeyFileCount countKeys(const std::vector<unsigned char>& file) {
    KeyFileCount count;
    size_t userIds = 0;
    eachPacket(packetsOf(file), [&](int tag) {
        if (tag == kPublicKeyTag || tag == kSecretKeyTag) {
            ++count.keys;
            // Resetting at each key makes mostUserIds the longest run of user IDs after any one
            // key packet.
            userIds = 0;
        } else if (tag == kUserIdTag || tag == kUserAttributeTag) {
            count.mostUserIds = std::max(count.mostUserIds, ++userIds);
        }
    });
    return count;
}

}  // namespace OpenPgp

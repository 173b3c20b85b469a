// libsodium's BLAKE2b-512 against OpenSSL's: every input of the table, fed
// whole and in pieces of uneven sizes, must give OpenSSL's digest of the same
// bytes. A shorter output, a keyed start or a state lost between pieces each
// gives other bytes.

#include "blake2b.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string hex(const unsigned char* bytes, size_t length) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string openssl(const std::vector<unsigned char>& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &length, EVP_blake2b512(), nullptr), 1);
    return hex(digest, length);
}

// Bytes that do not repeat with any short period, so a piece fed twice or
// skipped shows.
std::vector<unsigned char> patterned(size_t length) {
    std::vector<unsigned char> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<unsigned char>((i * 31 + i / 251) & 0xff);
    return data;
}

// Fed in pieces of at most piece bytes; 0 means whole, in one update.
std::string sodium(const std::vector<unsigned char>& data, size_t piece) {
    Blake2b::Stream stream;
    EXPECT_TRUE(stream.ok());
    const size_t step = piece == 0 ? std::max<size_t>(data.size(), 1) : piece;
    for (size_t at = 0; at < data.size(); at += step) stream.update(data.data() + at, std::min(step, data.size() - at));
    const Blake2b::Digest digest = stream.finish();
    return hex(digest.data(), digest.size());
}

}  // namespace

TEST(Blake2b, AbcIsTheKnownAnswerOfRfc7693) {
    const std::vector<unsigned char> abc{'a', 'b', 'c'};
    const std::string expected =
        "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
        "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923";
    EXPECT_EQ(sodium(abc, 0), expected);
    EXPECT_EQ(openssl(abc), expected);
}

TEST(Blake2b, EqualsOpenSslWholeAndInPieces) {
    // Empty, short, either side of one and two 128-byte blocks (BLAKE2b keeps
    // the last full block back until it knows it is the last), and 1 MiB.
    const std::vector<size_t> lengths = {0, 3, 127, 128, 129, 255, 256, 257, (1u << 20) + 5};
    const std::vector<size_t> pieces = {0, 1, 127, 128, 129, 4096};
    for (size_t length : lengths) {
        const std::vector<unsigned char> data = patterned(length);
        const std::string expected = openssl(data);
        ASSERT_EQ(expected.size(), 2 * Blake2b::kDigestLength);
        for (size_t piece : pieces) EXPECT_EQ(sodium(data, piece), expected) << length << " bytes in pieces of " << piece;
    }
}

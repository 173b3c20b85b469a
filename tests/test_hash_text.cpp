// The table of the four digests against OpenSSL, and the tests on typed
// digest text that read it.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <set>
#include <string>

#include "digests.h"
#include "hash_text.h"

// Each row's hexDigits must be twice the byte size OpenSSL gives its opensslName, so MD5's 16
// bytes make 32 digits.
TEST(DigestTable, EachRowIsTheDigestOpenSslComputes) {
    std::set<std::size_t> lengths;
    std::set<std::string> labels;
    for (const Digest& d : kDigests) {
        const EVP_MD* md = EVP_get_digestbyname(d.opensslName);
        ASSERT_NE(md, nullptr) << d.opensslName;
        EXPECT_EQ(static_cast<std::size_t>(EVP_MD_get_size(md)) * 2, d.hexDigits) << d.opensslName;
        lengths.insert(d.hexDigits);
        labels.insert(d.label);
    }
    // Recognition by length needs one row per length.
    EXPECT_EQ(lengths.size(), std::size(kDigests));
    // Labels are distinct too, so a label found names exactly one row.
    EXPECT_EQ(labels.size(), std::size(kDigests));
}

TEST(DigestTable, NamesAreTheOpenSslOnesInAnyCase) {
    const struct {
        const char* name;
        const char* found;  // its row's label, or nullptr
    } cases[] = {
        {"MD5", "MD5"},         {"sha1", "SHA-1"},   {"Sha256", "SHA-256"}, {"SHA512", "SHA-512"},
        {"SHA-256", nullptr},   {"SHA224", nullptr}, {"SHA2-256", nullptr}, {"", nullptr},
        {"SHA256 ", nullptr},   {"SHA25", nullptr},
    };
    for (const auto& c : cases) {
        // Case is ignored but nothing else is. 'sha1' finds SHA-1, while 'SHA-256', a trailing
        // space or a cut-short 'SHA25' find nothing. A digest OpenSSL knows but the table lacks,
        // such as SHA224, finds nothing as well.
        const Digest* d = digestNamed(c.name);
        if (c.found == nullptr) {
            EXPECT_EQ(d, nullptr) << c.name;
        } else {
            ASSERT_NE(d, nullptr) << c.name;
            EXPECT_STREQ(d->label, c.found) << c.name;
        }
    }
}

// Each digest length is flanked by its neighbours, such as 31 and 33 around 32, so only exact
// lengths match.
TEST(HashText, DigestIsRecognisedByLengthAlone) {
    const struct {
        std::size_t length;
        const char* label;  // nullptr: no digest has that length
    } cases[] = {
        {0, nullptr},   {31, nullptr},  {32, "MD5"},      {33, nullptr},  {39, nullptr},
        {40, "SHA-1"},  {41, nullptr},  {63, nullptr},    {64, "SHA-256"}, {65, nullptr},
        {127, nullptr}, {128, "SHA-512"}, {129, nullptr},
    };
    for (const auto& c : cases) {
        // Not hexadecimal on purpose: recognition looks at the length only.
        const Digest* d = detectDigest(std::string(c.length, 'z').c_str());
        if (c.label == nullptr) {
            EXPECT_EQ(d, nullptr) << c.length;
        } else {
            ASSERT_NE(d, nullptr) << c.length;
            EXPECT_STREQ(d->label, c.label) << c.length;
        }
    }
}

TEST(HashText, HexadecimalText) {
    // Empty text counts as hexadecimal. A '0x' prefix, a space on either side, a newline, a hyphen
    // or a two-byte UTF-8 character each make it fail.
    for (const char* text : {"", "0123456789abcdef", "ABCDEF", "aBcD09"}) EXPECT_TRUE(isHexString(text)) << text;
    for (const char* text : {"g", "0x12", "12 ", " 12", "ab-cd", "\xc3\xa9", "12\n"}) {
        EXPECT_FALSE(isHexString(text)) << text;
    }
}

// The table of the four digests against OpenSSL.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <set>
#include <string>

#include "digests.h"

TEST(DigestTable, EachRowIsTheDigestOpenSslComputes) {
    std::set<std::size_t> lengths;
    std::set<std::string> labels;
    for (const Digest& d : kDigests) {
        const EVP_MD* md = EVP_get_digestbyname(d.opensslName);
        ASSERT_NE(md, nullptr) << d.opensslName;
        EXPECT_EQ(static_cast<std::size_t>(EVP_MD_get_size(md)) * 2, d.hexDigits) << d.opensslName;
        lengths.insert(d.hexDigits);
        labels.insert(d.label);
        // The names checksum lines give it are OpenSSL's names for it too.
        for (const char* lineName : d.lineNames) {
            if (lineName == nullptr) continue;
            const EVP_MD* named = EVP_get_digestbyname(lineName);
            ASSERT_NE(named, nullptr) << lineName;
            EXPECT_EQ(EVP_MD_get_type(named), EVP_MD_get_type(md)) << lineName;
        }
    }
    // Recognition by length needs one row per length.
    EXPECT_EQ(lengths.size(), std::size(kDigests));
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
        const Digest* d = digestNamed(c.name);
        if (c.found == nullptr) {
            EXPECT_EQ(d, nullptr) << c.name;
        } else {
            ASSERT_NE(d, nullptr) << c.name;
            EXPECT_STREQ(d->label, c.found) << c.name;
        }
    }
}

// An index outside the table names SHA-256, as the window's label does.
TEST(DigestTable, IndexOutsideTheTableGivesSha256) {
    for (int32_t index : {-1, 4, 1000}) {
        EXPECT_STREQ(digestAt(index).label, "SHA-256") << index;
        EXPECT_STREQ(digestAt(index).opensslName, "SHA256") << index;
    }
    for (int32_t index = 0; index < kDigestCount; ++index) EXPECT_EQ(&digestAt(index), &kDigests[index]);
}

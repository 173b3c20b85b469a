// Keys and user IDs counted from a key file's packets, armored or binary,
// one block or several, before librnp sees them.
#include "packet_count.h"

#include <gtest/gtest.h>

#include "known_answers.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> fixture(const std::string& name) { return qv_test::knownAnswer(name); }

std::vector<unsigned char> text(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<unsigned char> joined(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PacketCount, CountsKeysAndTheirUserIds) {
    const struct {
        const char* what;
        std::vector<unsigned char> file;
        size_t keys, mostUserIds;
    } cases[] = {
        {"binary, 101 user IDs", fixture("openpgp-caps/uids-101.gpg"), 1, 101},
        {"binary, 251 keys", fixture("openpgp-caps/keys-251.gpg"), 251, 100},
        {"armored", fixture("openpgp/rsa.asc"), 1, 1},
        {"binary keyring", fixture("openpgp/keyring.gpg"), 4, 1},
        // As Apache projects publish keys: text, then several armored blocks.
        {"text and two blocks",
         joined(joined(text("pub   rsa3072 2024-01-01\nuid  Someone\n\n"), fixture("openpgp/rsa.asc")),
                fixture("openpgp/p256.asc")),
         2, 1},
        {"armor cut short", fixture("openpgp/rsa-truncated.asc"), 1, 1},
        {"not OpenPGP", text("hello\n"), 0, 0},
        {"empty", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OpenPgp::KeyFileCount count = OpenPgp::countKeys(c.file);
        EXPECT_EQ(count.keys, c.keys);
        EXPECT_EQ(count.mostUserIds, c.mostUserIds);
    }
}

}  // namespace

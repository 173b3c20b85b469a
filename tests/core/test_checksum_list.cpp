// Checksum lists: which line each list gives a file, on lists written by the
// tools publishers use (tools/make_list_fixtures.sh), and on small texts for
// what no tool writes on its own.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <string>

#include "checksum_list.h"
#include "digests.h"

namespace {

const std::string kLists = QV_TESTS_DIR "/fixtures/lists/";

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The digest of a fixture file by OpenSSL, in the letter case of the line read.
std::string digestOf(const std::string& file, int32_t algorithm) {
    const std::string bytes = bytesOf(kLists + file);
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), value, &length,
                         EVP_get_digestbyname(digestAt(algorithm).opensslName), nullptr),
              1);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) text += {digits[value[i] >> 4], digits[value[i] & 15]};
    return text;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

const char* nameOf(ChecksumList::Found found) {
    switch (found) {
        case ChecksumList::Found::Line:
            return "Line";
        case ChecksumList::Found::NoLine:
            return "NoLine";
        case ChecksumList::Found::Contradicts:
            return "Contradicts";
        case ChecksumList::Found::NoDigest:
            return "NoDigest";
    }
    return "?";
}

}  // namespace

// Each list with the file it is searched for: the line found, its algorithm,
// and that the digest taken is the one of the file the line was made from.
TEST(ChecksumList, EachListGivesTheLineItsToolWroteForTheFile) {
    using F = ChecksumList::Found;
    const struct {
        const char* list;
        std::string file;  // the selected file's name
        F found;
        uint64_t line;
        const char* algorithm;  // the label of the line's algorithm, or nullptr
        const char* data;       // the fixture whose digest the line holds, or nullptr
        uint64_t otherLine;
    } cases[] = {
        {"SHA256SUMS", "a.iso", F::Line, 2, "SHA-256", "a.iso", 0},
        // A name that another one ends with, and the one that ends with it.
        {"SHA256SUMS", "aa.iso", F::Line, 1, "SHA-256", "aa.iso", 0},
        {"SHA256SUMS", "b.iso", F::Line, 3, "SHA-256", "b.iso", 0},
        {"SHA256SUMS", "iso", F::NoLine, 0, nullptr, nullptr, 0},
        {"SHA256SUMS", "A.ISO", F::NoLine, 0, nullptr, nullptr, 0},
        {"SHA256SUMS-crlf", "a.iso", F::Line, 2, "SHA-256", "a.iso", 0},
        {"sha256sum.txt", "a.iso", F::Line, 3, "SHA-256", "a.iso", 0},
        {"CHECKSUM", "a.iso", F::Line, 5, "SHA-256", "a.iso", 0},
        // Lines for other files only, one of the same length, one whose name ends in a.iso.
        {"other-files.sha256", "a.iso", F::NoLine, 0, nullptr, nullptr, 0},
        {"contradicts.sha256", "a.iso", F::Contradicts, 1, "SHA-256", "a.iso", 3},
        {"contradicts.sha256", "b.iso", F::Line, 2, "SHA-256", "b.iso", 0},
        // MD5, SHA-1, SHA-512, SHA-256 twice: the strongest.
        {"several.sums", "a.iso", F::Line, 3, "SHA-512", "a.iso", 0},
        // gpg's seven algorithms, RMD160 and SHA-384 among them, wrapped.
        {"a.iso.digests", "a.iso", F::Line, 9, "SHA-512", "a.iso", 0},
        {"a.iso.sha512", "a.iso", F::Line, 1, "SHA-512", "a.iso", 0},
        {"quorvanta-fixture-1.0.0-source-release.tar.gz.sha512", "quorvanta-fixture-1.0.0-source-release.tar.gz",
         F::Line, 1, "SHA-512", "quorvanta-fixture-1.0.0-source-release.tar.gz", 0},
        // The bare digest, named by the list's own name.
        {"a.iso.sha256", "a.iso", F::Line, 1, "SHA-256", "a.iso", 0},
        {"a.iso.sha256", "b.iso", F::NoLine, 0, nullptr, nullptr, 0},
        // Names with a space, and the ones coreutils escapes.
        {"escaped.sha256", "a b.iso", F::Line, 1, "SHA-256", "a.iso", 0},
        {"escaped.sha256", "back\\slash.iso", F::Line, 4, "SHA-512", "a.iso", 0},
        {"escaped.sha256", "new\nline.iso", F::Line, 3, "SHA-256", "a.iso", 0},
        {"escaped.sha256", "new\\nline.iso", F::NoLine, 0, nullptr, nullptr, 0},
        {"escaped.sha256", "b.iso", F::NoLine, 0, nullptr, nullptr, 0},
        {"openssl.sha256", "a.iso", F::Line, 2, "SHA-256", "a.iso", 0},
        {"sha3.list", "a.iso", F::NoDigest, 1, nullptr, nullptr, 0},
        {"bom.sha256", "a.iso", F::Line, 1, "SHA-256", "a.iso", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " for " + c.file);
        const ChecksumList::Match m = ChecksumList::findLine(bytesOf(kLists + c.list), c.file, c.list);
        EXPECT_STREQ(nameOf(m.found), nameOf(c.found));
        EXPECT_EQ(m.lineNumber, c.line);
        EXPECT_EQ(m.otherLineNumber, c.otherLine);
        if (c.algorithm != nullptr) {
            EXPECT_STREQ(digestAt(m.digest.algorithm).label, c.algorithm);
            EXPECT_EQ(lower(m.digest.digest), digestOf(c.data, m.digest.algorithm));
        }
    }
    // A line for the file in an algorithm the table lacks says why, as a pasted one does.
    const ChecksumList::Match sha3 = ChecksumList::findLine(bytesOf(kLists + "sha3.list"), "a.iso", "sha3.list");
    EXPECT_STREQ(hashTextProblem(sha3.digest, sha3.digest.algorithm), "Unknown hash algorithm");
}

// What a list may hold around its lines that the tools above do not write.
TEST(ChecksumList, TextAroundTheLines) {
    const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string sha512 =
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
        "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
    const std::string other = "3febd409e0821496f03b0079b4287d041beb3957bad76d9f9aa7950106da2333";
    const std::string wrapped =
        ": DDAF35A1 93617ABA CC417349 AE204131 12E6FA4E 89A97EA2 0A9EEEE6 4B55D39A\n"
        "       2192992A 274FC1A8 36BA3C23 A3FEEBBD 454D4423 643CE80E 2A9AC94F A54CA49F\n";
    using F = ChecksumList::Found;
    const struct {
        const char* what;
        std::string text;
        const char* listName;
        F found;
        uint64_t line;
        std::string digest;  // the digest taken, for a line found
    } cases[] = {
        {"empty", "", "SHA256SUMS", F::NoLine, 0, ""},
        {"the name in a comment only", "# a.iso\n\n" + other + "  b.iso\n", "SHA256SUMS", F::NoLine, 0, ""},
        {"a comment after blanks", "  # " + other + "  a.iso\n" + sha256 + "  a.iso", "SHA256SUMS", F::Line, 2,
         sha256},
        {"the last line without a line end", other + "  b.iso\n" + sha256 + "  a.iso", "SHA256SUMS", F::Line, 2,
         sha256},
        {"a folder before the name", sha256 + "  images/amd64/a.iso\n", "SHA256SUMS", F::Line, 1, sha256},
        {"the same digest twice, in either case", sha256 + "  a.iso\n" + upper(sha256) + "  ./a.iso\n",
         "SHA256SUMS", F::Line, 1, sha256},
        // One line without a name is for the file the list's name names, and only then.
        {"a bare digest in a list named otherwise", sha256 + "\n", "SHA256SUMS", F::NoLine, 0, ""},
        {"a bare digest among other lines", "# made by hand\n" + sha256 + "\n" + other + "  b.iso\n",
         "a.iso.sha256", F::NoLine, 0, ""},
        {"a registry's form", "sha256:" + sha256 + "\n", "a.iso.sha256", F::Line, 1, sha256},
        // gpg's wrapped groups end where a line of another form starts.
        {"a line after a wrapped digest", "a.iso" + wrapped + other + "  b.iso\n", "SHA512SUMS", F::Line, 1, sha512},
        {"a line for the file after another's wrapped digest", "b.iso" + wrapped + sha256 + "  a.iso\n",
         "SHA512SUMS", F::Line, 3, sha256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChecksumList::Match m = ChecksumList::findLine(c.text, "a.iso", c.listName);
        EXPECT_STREQ(nameOf(m.found), nameOf(c.found));
        EXPECT_EQ(m.lineNumber, c.line);
        if (c.found == F::Line) {
            EXPECT_EQ(lower(m.digest.digest), c.digest);
        }
    }
}

// A list of the largest size read that names the file on every line, as a
// hostile one may: it is read to its end, and one line that differs at the
// very end still makes it contradict itself.
TEST(ChecksumList, AListThatNamesTheFileOnEveryLineIsReadToItsEnd) {
    const std::string line = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  a.iso\n";
    const size_t lines = 16 * 1048576 / line.size();
    std::string text;
    text.reserve(lines * line.size());
    for (size_t i = 0; i < lines; ++i) text += line;

    ChecksumList::Match m = ChecksumList::findLine(text, "a.iso", "SHA256SUMS");
    EXPECT_STREQ(nameOf(m.found), "Line");
    EXPECT_EQ(m.lineNumber, 1u);

    text[text.size() - line.size()] = '0';
    m = ChecksumList::findLine(text, "a.iso", "SHA256SUMS");
    EXPECT_STREQ(nameOf(m.found), "Contradicts");
    EXPECT_EQ(m.lineNumber, 1u);
    EXPECT_EQ(m.otherLineNumber, lines);
}


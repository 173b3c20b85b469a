// The tests on typed and pasted digest text, which read the table of the four
// digests.
#include <gtest/gtest.h>

#include <string>

#include "digests.h"
#include "hash_text.h"

TEST(HashText, DigestIsRecognisedByLengthAlone) {
    const struct {
        std::size_t length;
        int32_t index;  // -1: no digest has that length
    } cases[] = {
        {0, -1},   {31, -1}, {32, 0},  {33, -1},  {39, -1},  {40, 1},   {41, -1},
        {63, -1},  {64, 2},  {65, -1}, {127, -1}, {128, 3},  {129, -1},
    };
    for (const auto& c : cases) {
        // Not hexadecimal on purpose: recognition looks at the length only.
        const int32_t k = detectHashAlgorithm(std::string(c.length, 'z').c_str());
        EXPECT_EQ(k, c.index) << c.length;
        if (k >= 0) {
            EXPECT_EQ(digestAt(k).hexDigits, c.length);
        }
    }
}

TEST(HashText, HexadecimalText) {
    for (const char* text : {"", "0123456789abcdef", "ABCDEF", "aBcD09"}) EXPECT_TRUE(isHexString(text)) << text;
    for (const char* text : {"g", "0x12", "12 ", " 12", "ab-cd", "\xc3\xa9", "12\n"}) {
        EXPECT_FALSE(isHexString(text)) << text;
    }
}

// Text as people paste it, each read to the digest it holds, the algorithm
// and file its line names, and what keeps it from being a digest.
TEST(PastedDigest, TextIsReadAsItsDigestAndLine) {
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
    const std::string sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
    const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string sha512 = std::string(128, 'd');
    const struct {
        const char* what;
        std::string text;
        std::string digest;
        int32_t algorithm;
        int32_t named;  // the row a BSD or OpenSSL line names
        std::string fileName;
        HashTextProblem problem;
    } cases[] = {
        {"bare", sha256, sha256, 2, -1, "", HashTextProblem::None},
        {"trailing space", sha256 + " ", sha256, 2, -1, "", HashTextProblem::None},
        {"leading spaces and a tab", "  \t" + sha1, sha1, 1, -1, "", HashTextProblem::None},
        {"CRLF", md5 + "\r\n", md5, 0, -1, "", HashTextProblem::None},
        {"space inside", sha256.substr(0, 32) + " " + sha256.substr(32), sha256.substr(0, 32) + " " + sha256.substr(32),
         -1, -1, "", HashTextProblem::NotHexadecimal},
        {"empty", "", "", -1, -1, "", HashTextProblem::Empty},
        {"whitespace only", " \t\r\n", "", -1, -1, "", HashTextProblem::Empty},
        {"0x prefix", "0x" + md5, "0x" + md5, -1, -1, "", HashTextProblem::NotHexadecimal},
        {"33 digits", md5 + "0", md5 + "0", -1, -1, "", HashTextProblem::UnknownLength},
        {"GNU text mode", sha256 + "  abc.txt\n", sha256, 2, -1, "abc.txt", HashTextProblem::None},
        {"GNU binary mode", md5 + " *dir/abc.txt", md5, 0, -1, "dir/abc.txt", HashTextProblem::None},
        {"GNU, name with spaces", sha1 + "  my file  .txt", sha1, 1, -1, "my file  .txt", HashTextProblem::None},
        {"GNU, escaped name", "\\" + sha256 + "  a\\\\b\\nc", sha256, 2, -1, "a\\b\nc", HashTextProblem::None},
        {"GNU, digest not hexadecimal", "xyz  abc.txt", "xyz  abc.txt", -1, -1, "", HashTextProblem::NotHexadecimal},
        {"GNU, two lines", sha256 + "  a\n" + sha256 + "  b", sha256 + "  a\n" + sha256 + "  b", -1, -1, "",
         HashTextProblem::NotHexadecimal},
        {"BSD MD5", "MD5 (abc.txt) = " + md5, md5, 0, 0, "abc.txt", HashTextProblem::None},
        {"BSD SHA1", "SHA1 (abc.txt) = " + sha1, sha1, 1, 1, "abc.txt", HashTextProblem::None},
        {"BSD SHA256", "SHA256 (abc.txt) = " + sha256, sha256, 2, 2, "abc.txt", HashTextProblem::None},
        {"BSD SHA512", "SHA512 (x (1).iso) = " + sha512, sha512, 3, 3, "x (1).iso", HashTextProblem::None},
        {"BSD, escaped name", "\\SHA256 (a\\\\b) = " + sha256, sha256, 2, 2, "a\\b", HashTextProblem::None},
        {"BSD, wrong length for its name", "SHA256 (abc.txt) = " + sha1, sha1, 2, 2, "abc.txt",
         HashTextProblem::None},
        {"BSD, unknown algorithm", "SHA3-256 (abc.txt) = " + sha256, sha256, -1, -1, "abc.txt",
         HashTextProblem::UnknownAlgorithm},
        {"OpenSSL MD5", "MD5(abc.txt)= " + md5, md5, 0, 0, "abc.txt", HashTextProblem::None},
        {"OpenSSL SHA1", "SHA1(abc.txt)= " + sha1, sha1, 1, 1, "abc.txt", HashTextProblem::None},
        {"OpenSSL SHA-1", "SHA-1(abc.txt)= " + sha1, sha1, 1, 1, "abc.txt", HashTextProblem::None},
        {"OpenSSL SHA2-256", "SHA2-256(/tmp/abc.txt)= " + sha256, sha256, 2, 2, "/tmp/abc.txt",
         HashTextProblem::None},
        {"OpenSSL 1.1 SHA256", "SHA256(abc.txt)= " + sha256, sha256, 2, 2, "abc.txt", HashTextProblem::None},
        {"OpenSSL SHA2-512", "SHA2-512(abc.txt)= " + sha512 + "\n", sha512, 3, 3, "abc.txt", HashTextProblem::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PastedDigest p = readPastedDigest(c.text);
        EXPECT_EQ(p.digest, c.digest);
        EXPECT_EQ(p.algorithm, c.algorithm);
        EXPECT_EQ(p.namedAlgorithm, c.named);
        EXPECT_EQ(p.fileName, c.fileName);
        EXPECT_EQ(static_cast<int>(p.problem), static_cast<int>(c.problem));
    }
}

// The sentence that says why text cannot be compared, for the algorithm in use.
TEST(PastedDigest, OnlyAWholeDigestOfTheAlgorithmInUseMayBeCompared) {
    const std::string sha256 = std::string(64, 'a');
    const struct {
        std::string text;
        int32_t algorithm;
        const char* sentence;  // nullptr: the digest may be compared
    } cases[] = {
        {sha256, 2, nullptr},
        {" " + sha256 + "\t", 2, nullptr},
        {"SHA256 (f) = " + sha256, 2, nullptr},
        {"", 2, "Enter the expected hash first."},
        {"g", 2, "Hash must be hexadecimal"},
        {std::string(33, 'a'), 0, "Unknown hash length"},
        {"BLAKE2b (f) = " + sha256, 2, "Unknown hash algorithm"},
        // A digest of another algorithm's length, ticked by hand.
        {std::string(128, 'a'), 1, "Length does not match selected algorithm"},
        {std::string(40, 'a'), 2, "Length does not match selected algorithm"},
        // The line names SHA-256; its digest has the length of SHA-1.
        {"SHA256 (f) = " + std::string(40, 'a'), 1, "Length does not match selected algorithm"},
        {"SHA256 (f) = " + std::string(40, 'a'), 2, "Length does not match selected algorithm"},
    };
    for (const auto& c : cases) {
        const char* sentence = hashTextProblem(readPastedDigest(c.text), c.algorithm);
        if (c.sentence == nullptr) {
            EXPECT_EQ(sentence, nullptr) << c.text << " gave " << sentence;
        } else {
            ASSERT_NE(sentence, nullptr) << c.text;
            EXPECT_STREQ(sentence, c.sentence) << c.text;
        }
    }
}

TEST(PastedDigest, LastPathComponent) {
    EXPECT_EQ(lastPathComponent("ubuntu.iso"), "ubuntu.iso");
    EXPECT_EQ(lastPathComponent("/srv/isos/ubuntu.iso"), "ubuntu.iso");
    EXPECT_EQ(lastPathComponent("./ubuntu.iso"), "ubuntu.iso");
    EXPECT_EQ(lastPathComponent("dir/"), "");
}

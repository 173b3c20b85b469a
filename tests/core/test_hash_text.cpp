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

// What a text is read as: the digest it holds, the algorithm and file its
// line names, and what keeps it from being a digest.
struct Reading {
    const char* what;
    std::string text;
    std::string digest;
    int32_t algorithm;
    int32_t named;  // the row the line names
    std::string fileName;
    HashTextProblem problem;
};

void expectReadAs(const Reading& c) {
    SCOPED_TRACE(c.what);
    const PastedDigest p = readPastedDigest(c.text);
    EXPECT_EQ(p.digest, c.digest);
    EXPECT_EQ(p.algorithm, c.algorithm);
    EXPECT_EQ(p.namedAlgorithm, c.named);
    EXPECT_EQ(p.fileName, c.fileName);
    EXPECT_EQ(static_cast<int>(p.problem), static_cast<int>(c.problem));
}

// Text as people paste it, each read to the digest it holds, the algorithm
// and file its line names, and what keeps it from being a digest.
TEST(PastedDigest, TextIsReadAsItsDigestAndLine) {
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
    const std::string sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
    const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string sha512 = std::string(128, 'd');
    const Reading cases[] = {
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
    for (const Reading& c : cases) expectReadAs(c);
}

// The forms registries and gpg --print-md print, as the tools wrote them for
// the three bytes "abc" (gpg 2.2.40: groups of two, four or eight digits in
// upper case, wrapped under the first group, or onto a line of their own
// after a long name). A name before the colon is a file's for gpg's groups,
// an algorithm's before one run of digits.
TEST(PastedDigest, RegistryAndPrintMdFormsAreReadAsDigestAndLine) {
    const std::string md5 = "900150983CD24FB0D6963F7D28E17F72";
    const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string sha256Upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    const std::string sha512Upper =
        "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
        "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F";
    const std::string longName = "a very long file name for wrapping purposes-1.2.3.tar.gz";
    const Reading cases[] = {
        {"registry", "sha256:" + sha256, sha256, 2, 2, "", HashTextProblem::None},
        {"registry, SHA-512", "sha512:" + sha512Upper, sha512Upper, 3, 3, "", HashTextProblem::None},
        {"Packages index", "SHA256: " + sha256, sha256, 2, 2, "", HashTextProblem::None},
        {"Packages index, SHA-1 length", "SHA256: " + sha256.substr(0, 40), sha256.substr(0, 40), 2, 2, "",
         HashTextProblem::None},
        {"registry, unknown algorithm", "sha3-256:" + sha256, sha256, -1, -1, "", HashTextProblem::UnknownAlgorithm},
        {"registry, not hexadecimal", "sha256:" + sha256 + "x", "sha256:" + sha256 + "x", -1, -1, "",
         HashTextProblem::NotHexadecimal},
        {"BSD, name in lower case", "sha256 (abc.txt) = " + sha256, sha256, 2, 2, "abc.txt", HashTextProblem::None},
        {"print-md MD5", "abc.txt: 90 01 50 98 3C D2 4F B0  D6 96 3F 7D 28 E1 7F 72", md5, 0, -1, "abc.txt",
         HashTextProblem::None},
        {"print-md SHA1", "abc.txt: A999 3E36 4706 816A BA3E  2571 7850 C26C 9CD0 D89D",
         "A9993E364706816ABA3E25717850C26C9CD0D89D", 1, -1, "abc.txt", HashTextProblem::None},
        {"print-md SHA256",
         "abc.txt: BA7816BF 8F01CFEA 414140DE 5DAE2223 B00361A3 96177A9C B410FF61 F20015AD\n", sha256Upper, 2, -1,
         "abc.txt", HashTextProblem::None},
        {"print-md SHA512, wrapped",
         "abc.txt: DDAF35A1 93617ABA CC417349 AE204131 12E6FA4E 89A97EA2 0A9EEEE6 4B55D39A\n"
         "         2192992A 274FC1A8 36BA3C23 A3FEEBBD 454D4423 643CE80E 2A9AC94F A54CA49F\n",
         sha512Upper, 3, -1, "abc.txt", HashTextProblem::None},
        {"print-md SHA512, wrapped, as a one-line field takes it (line break dropped)",
         "abc.txt: DDAF35A1 93617ABA CC417349 AE204131 12E6FA4E 89A97EA2 0A9EEEE6 4B55D39A"
         "         2192992A 274FC1A8 36BA3C23 A3FEEBBD 454D4423 643CE80E 2A9AC94F A54CA49F",
         sha512Upper, 3, -1, "abc.txt", HashTextProblem::None},
        {"print-md SHA512, long name",
         longName + ": \n"
                    "DDAF35A1 93617ABA CC417349 AE204131 12E6FA4E 89A97EA2 0A9EEEE6 4B55D39A 2192992A\n"
                    " 274FC1A8 36BA3C23 A3FEEBBD 454D4423 643CE80E 2A9AC94F A54CA49F",
         sha512Upper, 3, -1, longName, HashTextProblem::None},
        {"print-md of every algorithm, SHA256",
         "abc.txt: SHA256 = BA7816BF 8F01CFEA 414140DE 5DAE2223 B00361A3 96177A9C B410FF61\n"
         "                  F20015AD",
         sha256Upper, 2, 2, "abc.txt", HashTextProblem::None},
        {"print-md of every algorithm, RMD160",
         "abc.txt: RMD160 = 8EB2 08F7 E05D 987A 9B04  4A8E 98C6 B087 F15A 0BFC",
         "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC", -1, -1, "abc.txt", HashTextProblem::UnknownAlgorithm},
        {"print-md, a colon in the name", "notes: abc.txt: BA7816BF 8F01CFEA 414140DE 5DAE2223 B00361A3 96177A9C "
                                          "B410FF61 F20015AD",
         sha256Upper, 2, -1, "notes: abc.txt", HashTextProblem::None},
        {"print-md, long name, the blank after the colon trimmed",
         longName + ":\nDDAF35A1 93617ABA CC417349 AE204131 12E6FA4E 89A97EA2 0A9EEEE6 4B55D39A 2192992A\n"
                    " 274FC1A8 36BA3C23 A3FEEBBD 454D4423 643CE80E 2A9AC94F A54CA49F",
         sha512Upper, 3, -1, longName, HashTextProblem::None},
        // Colons between the bytes, as openssl dgst -c writes them, are no name before groups.
        {"bytes between colons", "ba:78:16:bf", "ba:78:16:bf", -1, -1, "", HashTextProblem::NotHexadecimal},
        {"print-md, a group of nine digits", "abc.txt: BA7816BF8 F01CFEA", "abc.txt: BA7816BF8 F01CFEA", -1, -1, "",
         HashTextProblem::NotHexadecimal},
        {"print-md, a group not hexadecimal", "abc.txt: BA7816BF 8F01CFEG", "abc.txt: BA7816BF 8F01CFEG", -1, -1,
         "", HashTextProblem::NotHexadecimal},
    };
    for (const Reading& c : cases) expectReadAs(c);
}

// How gpg --print-md goes on after the line with the name, and what it never writes there.
TEST(PastedDigest, DigestGroupLines) {
    for (const char* line : {"         2192992A 274FC1A8", "DDAF35A1 93617ABA", " 274FC1A8", "D6 96 3F", "A999\t3E36"}) {
        EXPECT_TRUE(isDigestGroupLine(line)) << line;
    }
    for (const char* line : {"", "   ", "2192992A0 274FC1A8", "abc.txt: DDAF35A1", "SHA256 = DDAF35A1", "# DDAF35A1"}) {
        EXPECT_FALSE(isDigestGroupLine(line)) << line;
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

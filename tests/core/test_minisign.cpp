// minisign's and signify's keys and signatures told apart and read from
// their content: which payloads make a key, which a signature of which form,
// and which are refused. Whole files signed by the tools themselves are in
// test_verifier_known_answers.cpp.

#include "minisign.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

// Encodes bytes as standard base64 on one line with no line breaks, which is the form the payload
// and trusted-signature lines take.
std::string base64(const std::string& bytes) {
    // EVP_EncodeBlock writes four characters for each three bytes or part of three, plus a
    // terminating NUL. For example, a 42-byte key payload needs 4 * 14 + 1 = 57 characters.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The returned count leaves out the NUL, so the resize drops it and the text holds only base64
    // characters.
    text.resize(static_cast<size_t>(n));
    return text;
}

// Key number 1..8 in its bytes, so that its printed form shows their order.
const std::string kKeyNumber = "\x01\x02\x03\x04\x05\x06\x07\x08";
// A payload is the two algorithm bytes, the key number, then this body. That makes a key payload
// 42 bytes and a signature payload 74, and the cases tell the two apart by this length.
const std::string kKey(32, 'k');
const std::string kSignature(64, 's');

// Builds a file as both tools write it: an untrusted comment line, then the base64 payload line.
std::vector<unsigned char> file(const std::string& payload, const std::string& trusted = "") {
    std::string text = "untrusted comment: test\n" + base64(payload) + "\n";
    // An empty trusted argument leaves out the trusted comment lines, which gives the signify
    // form. Otherwise the comment is always "t", the value the signature test expects back, and
    // the second line carries the argument encoded.
    if (!trusted.empty()) text += "trusted comment: t\n" + base64(trusted) + "\n";
    return {text.begin(), text.end()};
}

// Bytes used as they stand, for inputs that are not in the comment-and-payload form at all.
std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

struct KeyCase {
    const char* name;
    std::vector<unsigned char> bytes;
    Minisign::Read read;
};

// Lets gtest print a case by its name rather than by a dump of its bytes.
std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }

// Each refused payload differs from the first, valid key in one respect only: the algorithm, the
// length, the body, the extra lines, or the whole form.
const KeyCase kKeyCases[] = {
    {"key", file("Ed" + kKeyNumber + kKey), Minisign::Read::Done},
    {"prehashed_algorithm", file("ED" + kKeyNumber + kKey), Minisign::Read::Damaged},
    {"other_algorithm", file("Xx" + kKeyNumber + kKey), Minisign::Read::Damaged},
    {"one_byte_short", file("Ed" + kKeyNumber + kKey.substr(1)), Minisign::Read::Damaged},
    {"signature_not_key", file("Ed" + kKeyNumber + kSignature), Minisign::Read::Damaged},
    {"with_trusted_lines", file("Ed" + kKeyNumber + kKey, kSignature), Minisign::Read::Damaged},
    // minisign's secret key file has the same first line.
    {"secret_key", file("EdBB" + kKeyNumber + std::string(96, 'x')), Minisign::Read::Damaged},
    {"pem", bytesOf("-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEA\n-----END PUBLIC KEY-----\n"),
     Minisign::Read::Other},
    {"empty", {}, Minisign::Read::Other},
};

class MinisignKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MinisignKey, IsReadOnlyWhole) {
    Minisign::PublicKey key;
    ASSERT_EQ(Minisign::readPublicKey(GetParam().bytes, key), GetParam().read);
    // Fields are checked only after a Done read, since other results promise nothing about them.
    if (GetParam().read != Minisign::Read::Done) return;
    EXPECT_EQ(std::string(key.keyNumber.begin(), key.keyNumber.end()), kKeyNumber);
    EXPECT_EQ(std::string(key.key.begin(), key.key.end()), kKey);
    // Both tools print the number as little-endian.
    EXPECT_EQ(Minisign::keyNumberText(key.keyNumber), "0807060504030201");
}

// Names each instance after its case; the names use only letters and underscores, as gtest
// requires.
INSTANTIATE_TEST_SUITE_P(Cases, MinisignKey, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

struct SignatureCase {
    const char* name;
    std::vector<unsigned char> bytes;
    Minisign::Read read;
    // The signed form and the trusted flag matter only for Done cases; the refused ones leave them
    // value-initialised.
    Minisign::Signed over;
    bool trusted;
};

std::ostream& operator<<(std::ostream& out, const SignatureCase& c) { return out << c.name; }

// Sixty-four bytes, the size of the global signature the trusted lines carry. The
// global_signature_short case cuts it to 63.
const std::string kGlobal(64, 'g');
const SignatureCase kSignatureCases[] = {
    {"signify", file("Ed" + kKeyNumber + kSignature), Minisign::Read::Done, Minisign::Signed::Bytes, false},
    {"minisign_legacy", file("Ed" + kKeyNumber + kSignature, kGlobal), Minisign::Read::Done,
     Minisign::Signed::Bytes, true},
    {"minisign_prehashed", file("ED" + kKeyNumber + kSignature, kGlobal), Minisign::Read::Done,
     Minisign::Signed::Blake2b512, true},
    // Only minisign prehashes, and it always writes the trusted comment.
    {"prehashed_without_comment", file("ED" + kKeyNumber + kSignature), Minisign::Read::Damaged, {}, false},
    {"other_algorithm", file("Ee" + kKeyNumber + kSignature, kGlobal), Minisign::Read::Damaged, {}, false},
    {"one_byte_long", file("Ed" + kKeyNumber + kSignature + "x"), Minisign::Read::Damaged, {}, false},
    {"key_not_signature", file("Ed" + kKeyNumber + kKey), Minisign::Read::Damaged, {}, false},
    {"global_signature_short", file("ED" + kKeyNumber + kSignature, kGlobal.substr(1)), Minisign::Read::Damaged,
     {}, false},
    {"raw_signature", bytesOf(kSignature), Minisign::Read::Other, {}, false},
};

class MinisignSignature : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(MinisignSignature, IsReadOnlyWhole) {
    const SignatureCase& c = GetParam();
    Minisign::Signature signature;
    ASSERT_EQ(Minisign::readSignature(c.bytes, signature), c.read);
    // A refused signature stops here, so the fields below are compared only for the three Done
    // cases.
    if (c.read != Minisign::Read::Done) return;
    EXPECT_EQ(signature.over, c.over);
    EXPECT_EQ(std::string(signature.keyNumber.begin(), signature.keyNumber.end()), kKeyNumber);
    EXPECT_EQ(std::string(signature.signature.begin(), signature.signature.end()), kSignature);
    EXPECT_EQ(signature.hasTrustedComment, c.trusted);
    // Only a file read with trusted lines has a comment and global signature to compare.
    if (c.trusted) {
        EXPECT_EQ(signature.trustedComment, "t");
        EXPECT_EQ(std::string(signature.globalSignature.begin(), signature.globalSignature.end()), kGlobal);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MinisignSignature, ::testing::ValuesIn(kSignatureCases),
                         [](const ::testing::TestParamInfo<SignatureCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// The engine against signatures made by other implementations: every key and
// signature under fixtures/known_answers/ was made without OpenSSL
// (tools/make_known_answers.py says by whom), so a fault that OpenSSL shares
// with itself when it both signs and verifies cannot pass here. Each key type
// has the same rows: its valid signatures (over the data and over the empty
// message), then the forgeries, each of which must be refused.

#include "checked_against.h"
#include "verifier.h"

#include <gtest/gtest.h>

#include <openssl/err.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kSignatureValid = "Signature valid. File is authentic.";
const char* const kSignatureInvalid = "Signature invalid. File may have been tampered with.";
const char* const kVerifyError = "Error during signature verification.";

enum class Answer { Valid, Invalid, Undecodable };

struct Row {
    const char* keyType;  // the folder of its key and signatures
    const char* data;     // in the fixtures folder, shared by every key type
    const char* signature;
    const char* key;
    Answer answer;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.keyType << ": " << row.data << ", " << row.signature << ", " << row.key;
}

// data-bitflip.txt is data.txt with one bit flipped; bitflip.sig is data.sig
// with one bit flipped inside its value; truncated.sig is data.sig less its
// last byte; other-key.sig signs data.txt with the key in other-public.pem.
//
// An EC or DSA signature is DER: cut short it no longer decodes, and OpenSSL
// reports an error, not a mismatch (as `openssl dgst -verify` does), which the
// engine shows as no verdict. RSA and EdDSA signatures are plain bytes, and a
// short one is simply wrong. The RSA-PSS key demands a salt of at least 32
// bytes; short-salt.sig is a proper PSS signature with a salt of 20.
const Row kRows[] = {
    {"rsa-pkcs1", "data.txt", "data.sig", "public.pem", Answer::Valid},
    {"rsa-pkcs1", "empty.txt", "empty.sig", "public.pem", Answer::Valid},
    {"rsa-pkcs1", "data.txt", "other-key.sig", "other-public.pem", Answer::Valid},
    {"rsa-pkcs1", "data.txt", "bitflip.sig", "public.pem", Answer::Invalid},
    {"rsa-pkcs1", "data-bitflip.txt", "data.sig", "public.pem", Answer::Invalid},
    {"rsa-pkcs1", "data.txt", "other-key.sig", "public.pem", Answer::Invalid},
    {"rsa-pkcs1", "data.txt", "truncated.sig", "public.pem", Answer::Invalid},
    {"rsa-pkcs1", "empty.txt", "data.sig", "public.pem", Answer::Invalid},
    {"rsa-pkcs1", "data.txt", "empty.sig", "public.pem", Answer::Invalid},
    // The same key as a bare PKCS #1 RSAPublicKey ("BEGIN RSA PUBLIC KEY").
    {"rsa-pkcs1", "data.txt", "data.sig", "public-pkcs1.pem", Answer::Valid},
    {"rsa-pkcs1", "data-bitflip.txt", "data.sig", "public-pkcs1.pem", Answer::Invalid},
    {"rsa-pkcs1", "data.txt", "other-key.sig", "public-pkcs1.pem", Answer::Invalid},

    {"rsa-pss", "data.txt", "data.sig", "public.pem", Answer::Valid},
    {"rsa-pss", "empty.txt", "empty.sig", "public.pem", Answer::Valid},
    {"rsa-pss", "data.txt", "other-key.sig", "other-public.pem", Answer::Valid},
    {"rsa-pss", "data.txt", "bitflip.sig", "public.pem", Answer::Invalid},
    {"rsa-pss", "data-bitflip.txt", "data.sig", "public.pem", Answer::Invalid},
    {"rsa-pss", "data.txt", "other-key.sig", "public.pem", Answer::Invalid},
    {"rsa-pss", "data.txt", "truncated.sig", "public.pem", Answer::Invalid},
    {"rsa-pss", "empty.txt", "data.sig", "public.pem", Answer::Invalid},
    {"rsa-pss", "data.txt", "empty.sig", "public.pem", Answer::Invalid},
    {"rsa-pss", "data.txt", "short-salt.sig", "public.pem", Answer::Invalid},

    {"ecdsa-p256", "data.txt", "data.sig", "public.pem", Answer::Valid},
    {"ecdsa-p256", "empty.txt", "empty.sig", "public.pem", Answer::Valid},
    {"ecdsa-p256", "data.txt", "other-key.sig", "other-public.pem", Answer::Valid},
    {"ecdsa-p256", "data.txt", "bitflip.sig", "public.pem", Answer::Invalid},
    {"ecdsa-p256", "data-bitflip.txt", "data.sig", "public.pem", Answer::Invalid},
    {"ecdsa-p256", "data.txt", "other-key.sig", "public.pem", Answer::Invalid},
    {"ecdsa-p256", "data.txt", "truncated.sig", "public.pem", Answer::Undecodable},
    {"ecdsa-p256", "empty.txt", "data.sig", "public.pem", Answer::Invalid},
    {"ecdsa-p256", "data.txt", "empty.sig", "public.pem", Answer::Invalid},

    {"ecdsa-p384", "data.txt", "data.sig", "public.pem", Answer::Valid},
    {"ecdsa-p384", "empty.txt", "empty.sig", "public.pem", Answer::Valid},
    {"ecdsa-p384", "data.txt", "other-key.sig", "other-public.pem", Answer::Valid},
    {"ecdsa-p384", "data.txt", "bitflip.sig", "public.pem", Answer::Invalid},
    {"ecdsa-p384", "data-bitflip.txt", "data.sig", "public.pem", Answer::Invalid},
    {"ecdsa-p384", "data.txt", "other-key.sig", "public.pem", Answer::Invalid},
    {"ecdsa-p384", "data.txt", "truncated.sig", "public.pem", Answer::Undecodable},
    {"ecdsa-p384", "empty.txt", "data.sig", "public.pem", Answer::Invalid},
    {"ecdsa-p384", "data.txt", "empty.sig", "public.pem", Answer::Invalid},

    {"dsa", "data.txt", "data.sig", "public.pem", Answer::Valid},
    {"dsa", "empty.txt", "empty.sig", "public.pem", Answer::Valid},
    {"dsa", "data.txt", "other-key.sig", "other-public.pem", Answer::Valid},
    {"dsa", "data.txt", "bitflip.sig", "public.pem", Answer::Invalid},
    {"dsa", "data-bitflip.txt", "data.sig", "public.pem", Answer::Invalid},
    {"dsa", "data.txt", "other-key.sig", "public.pem", Answer::Invalid},
    {"dsa", "data.txt", "truncated.sig", "public.pem", Answer::Undecodable},
    {"dsa", "empty.txt", "data.sig", "public.pem", Answer::Invalid},
    {"dsa", "data.txt", "empty.sig", "public.pem", Answer::Invalid},

    {"ed25519", "data.txt", "data.sig", "public.pem", Answer::Valid},
    {"ed25519", "empty.txt", "empty.sig", "public.pem", Answer::Valid},
    {"ed25519", "data.txt", "other-key.sig", "other-public.pem", Answer::Valid},
    {"ed25519", "data.txt", "bitflip.sig", "public.pem", Answer::Invalid},
    {"ed25519", "data-bitflip.txt", "data.sig", "public.pem", Answer::Invalid},
    {"ed25519", "data.txt", "other-key.sig", "public.pem", Answer::Invalid},
    {"ed25519", "data.txt", "truncated.sig", "public.pem", Answer::Invalid},
    {"ed25519", "empty.txt", "data.sig", "public.pem", Answer::Invalid},
    {"ed25519", "data.txt", "empty.sig", "public.pem", Answer::Invalid},

    {"ed448", "data.txt", "data.sig", "public.pem", Answer::Valid},
    {"ed448", "empty.txt", "empty.sig", "public.pem", Answer::Valid},
    {"ed448", "data.txt", "other-key.sig", "other-public.pem", Answer::Valid},
    {"ed448", "data.txt", "bitflip.sig", "public.pem", Answer::Invalid},
    {"ed448", "data-bitflip.txt", "data.sig", "public.pem", Answer::Invalid},
    {"ed448", "data.txt", "other-key.sig", "public.pem", Answer::Invalid},
    {"ed448", "data.txt", "truncated.sig", "public.pem", Answer::Invalid},
    {"ed448", "empty.txt", "data.sig", "public.pem", Answer::Invalid},
    {"ed448", "data.txt", "empty.sig", "public.pem", Answer::Invalid},
};

class KnownAnswers : public ::testing::TestWithParam<Row> {};

TEST_P(KnownAnswers, GivesItsSentence) {
    const Row& row = GetParam();
    const std::string folder = QV_TESTS_DIR "/fixtures/known_answers/";
    const std::string keyFolder = folder + row.keyType + "/";
    const VerificationOutput out =
        Verifier::verifySignature(folder + row.data, keyFolder + row.signature, keyFolder + row.key);
    switch (row.answer) {
        case Answer::Valid:
            EXPECT_EQ(out.status, VerificationStatus::Success);
            EXPECT_EQ(out.message, kSignatureValid);
            break;
        case Answer::Invalid:
            EXPECT_EQ(out.status, VerificationStatus::SignatureInvalid);
            EXPECT_EQ(out.message, kSignatureInvalid);
            break;
        case Answer::Undecodable:
            EXPECT_EQ(out.status, VerificationStatus::CryptoError);
            EXPECT_EQ(out.message, kVerifyError);
            break;
    }
    // The engine leaves OpenSSL's error queue empty for its caller.
    EXPECT_EQ(ERR_peek_error(), 0UL);
    ERR_clear_error();
}

// Test names: the key type, the data and the signature, then the key when it
// is not the key type's own, e.g. ecdsa_p256_data_txt_truncated_sig.
std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name = std::string(info.param.keyType) + "_" + info.param.data + "_" + info.param.signature;
    if (std::string(info.param.key) != "public.pem") name += std::string("_") + info.param.key;
    for (char& c : name) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KnownAnswers, ::testing::ValuesIn(kRows), rowName);

// minisign's and signify's own keys and signatures
// (tools/make_minisign_fixtures.py), with the forgeries each tool refuses.
enum class Signed { Valid, Invalid, AnotherKey, KindsDiffer, Damaged };

struct SignifyRow {
    const char* format;  // the folder of its keys and signatures
    const char* data;
    const char* signature;
    const char* key;  // in the format's folder, or a path from the fixtures folder
    Signed answer;
};

std::ostream& operator<<(std::ostream& out, const SignifyRow& row) {
    return out << row.format << ": " << row.data << ", " << row.signature << ", " << row.key;
}

// truncated.sig lacks the last character of its base64 line, garbled.sig has
// a "!" in it; tampered-comment.sig changed its trusted comment after
// signing; renumbered.sig is data.sig with the last byte of its key number
// changed, and is another key's however good its signature. The last rows
// pair a PEM key with a minisign signature, and the other way round.
const SignifyRow kSignifyRows[] = {
    {"minisign", "data.txt", "data.sig", "public.pub", Signed::Valid},
    {"minisign", "empty.txt", "empty.sig", "public.pub", Signed::Valid},
    {"minisign", "data.txt", "other-key.sig", "other-public.pub", Signed::Valid},
    {"minisign", "data-bitflip.txt", "data.sig", "public.pub", Signed::Invalid},
    {"minisign", "data.txt", "bitflip.sig", "public.pub", Signed::Invalid},
    {"minisign", "empty.txt", "data.sig", "public.pub", Signed::Invalid},
    {"minisign", "data.txt", "tampered-comment.sig", "public.pub", Signed::Invalid},
    {"minisign", "data.txt", "other-key.sig", "public.pub", Signed::AnotherKey},
    {"minisign", "data.txt", "renumbered.sig", "public.pub", Signed::AnotherKey},
    {"minisign", "data.txt", "truncated.sig", "public.pub", Signed::Damaged},
    {"minisign", "data.txt", "garbled.sig", "public.pub", Signed::Damaged},

    {"minisign-legacy", "data.txt", "data.sig", "public.pub", Signed::Valid},
    {"minisign-legacy", "empty.txt", "empty.sig", "public.pub", Signed::Valid},
    {"minisign-legacy", "data.txt", "other-key.sig", "other-public.pub", Signed::Valid},
    {"minisign-legacy", "data-bitflip.txt", "data.sig", "public.pub", Signed::Invalid},
    {"minisign-legacy", "data.txt", "bitflip.sig", "public.pub", Signed::Invalid},
    {"minisign-legacy", "empty.txt", "data.sig", "public.pub", Signed::Invalid},
    {"minisign-legacy", "data.txt", "tampered-comment.sig", "public.pub", Signed::Invalid},
    {"minisign-legacy", "data.txt", "other-key.sig", "public.pub", Signed::AnotherKey},
    {"minisign-legacy", "data.txt", "renumbered.sig", "public.pub", Signed::AnotherKey},
    {"minisign-legacy", "data.txt", "truncated.sig", "public.pub", Signed::Damaged},
    {"minisign-legacy", "data.txt", "garbled.sig", "public.pub", Signed::Damaged},

    {"signify", "data.txt", "data.sig", "public.pub", Signed::Valid},
    {"signify", "empty.txt", "empty.sig", "public.pub", Signed::Valid},
    {"signify", "data.txt", "other-key.sig", "other-public.pub", Signed::Valid},
    {"signify", "data-bitflip.txt", "data.sig", "public.pub", Signed::Invalid},
    {"signify", "data.txt", "bitflip.sig", "public.pub", Signed::Invalid},
    {"signify", "empty.txt", "data.sig", "public.pub", Signed::Invalid},
    {"signify", "data.txt", "other-key.sig", "public.pub", Signed::AnotherKey},
    {"signify", "data.txt", "renumbered.sig", "public.pub", Signed::AnotherKey},
    {"signify", "data.txt", "truncated.sig", "public.pub", Signed::Damaged},
    {"signify", "data.txt", "garbled.sig", "public.pub", Signed::Damaged},

    {"minisign", "data.txt", "data.sig", "ed25519/public.pem", Signed::KindsDiffer},
    {"signify", "data.txt", "data.sig", "ed25519/public.pem", Signed::KindsDiffer},
    {"minisign", "data.txt", "ed25519/data.sig", "public.pub", Signed::KindsDiffer},
    {"signify", "data.txt", "ed25519/data.sig", "public.pub", Signed::KindsDiffer},
};

// A name in the format's folder, or a path from the fixtures folder.
std::string fixturePath(const SignifyRow& row, const std::string& name) {
    const std::string folder = QV_TESTS_DIR "/fixtures/known_answers/";
    return folder + (name.find('/') == std::string::npos ? std::string(row.format) + "/" : "") + name;
}

// The key number minisign printed when it made the key: the comment of its
// public key file ends with it ("minisign public key 0123456789ABCDEF").
std::string numberMinisignPrinted(const std::string& keyPath) {
    std::ifstream in(keyPath);
    std::string comment;
    std::getline(in, comment);
    const std::string label = "untrusted comment: minisign public key ";
    return comment.rfind(label, 0) == 0 ? comment.substr(label.size()) : "";
}

bool isKeyNumber(const std::string& text) {
    return text.size() == 16 && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// The key as the tools print it and publishers quote it: the second line of
// its file ("RW...").
std::string keyLine(const std::string& keyPath) {
    std::ifstream in(keyPath);
    std::string comment, line;
    std::getline(in, comment);
    std::getline(in, line);
    return line;
}

class SignifyAnswers : public ::testing::TestWithParam<SignifyRow> {};

TEST_P(SignifyAnswers, GivesItsSentence) {
    const SignifyRow& row = GetParam();
    const bool minisign = std::string(row.format) != "signify";
    const std::string keyPath = fixturePath(row, row.key);
    const VerificationOutput out = Verifier::verifySignature(QV_TESTS_DIR "/fixtures/known_answers/" +
                                                                 std::string(row.data),
                                                             fixturePath(row, row.signature), keyPath);
    // The signer line: the public key as its file holds it, the key number
    // (as minisign printed it when it made the key; signify prints none),
    // and minisign's trusted comment.
    const std::string keyPart = "Public key " + keyLine(keyPath) + ", key number ";
    const std::string number =
        minisign ? numberMinisignPrinted(keyPath) : out.detail.substr(std::min(keyPart.size(), out.detail.size()), 16);
    const std::string signerLine = keyPart + number;
    switch (row.answer) {
        case Signed::Valid:
            EXPECT_EQ(out.status, VerificationStatus::Success);
            EXPECT_EQ(out.message, kSignatureValid);
            EXPECT_TRUE(isKeyNumber(number)) << out.detail;
            if (minisign) {
                EXPECT_EQ(out.detail, signerLine + ", trusted comment: file:data.txt for Quorvanta's tests");
            } else {
                EXPECT_EQ(out.detail, signerLine);
            }
            break;
        case Signed::Invalid:
            EXPECT_EQ(out.status, VerificationStatus::SignatureInvalid);
            EXPECT_EQ(out.message, kSignatureInvalid);
            // A trusted comment that no valid signature vouches for is not shown.
            EXPECT_EQ(out.detail.find("trusted comment"), std::string::npos) << out.detail;
            if (minisign) {
                EXPECT_EQ(out.detail, checkedAgainst(signerLine));
            }
            break;
        case Signed::AnotherKey: {
            EXPECT_EQ(out.status, VerificationStatus::SignedByAnotherKey);
            // It names the key number the signature gives: the other key's,
            // as its tool printed it, or for renumbered.sig the key's with
            // the byte that minisign prints first changed.
            std::string number = out.message.substr(34, 16);
            if (minisign && std::string(row.signature) == "renumbered.sig") {
                number = numberMinisignPrinted(keyPath);
                number[1] = "1032547698BADCFE"[std::string("0123456789ABCDEF").find(number[1])];
            } else if (minisign) {
                number = numberMinisignPrinted(fixturePath(row, "other-public.pub"));
            }
            EXPECT_TRUE(isKeyNumber(number)) << out.message;
            EXPECT_EQ(out.message,
                      "Signed by another key (key number " + number + "). Choose that signer's public key.");
            break;
        }
        case Signed::KindsDiffer:
            EXPECT_EQ(out.status, VerificationStatus::KindsDiffer);
            EXPECT_EQ(out.message,
                      "Key and signature are of different kinds. Choose a public key of the signature's kind.");
            break;
        case Signed::Damaged:
            EXPECT_EQ(out.status, VerificationStatus::SignatureDamaged);
            EXPECT_EQ(out.message, "Signature file is damaged: not a whole minisign or signify signature.");
            break;
    }
    EXPECT_EQ(ERR_peek_error(), 0UL);
    ERR_clear_error();
}

std::string signifyRowName(const ::testing::TestParamInfo<SignifyRow>& info) {
    std::string name = std::string(info.param.format) + "_" + info.param.data + "_" + info.param.signature;
    if (std::string(info.param.key) != "public.pub") name += std::string("_") + info.param.key;
    for (char& c : name) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SignifyAnswers, ::testing::ValuesIn(kSignifyRows), signifyRowName);

// What the signer line must not be fooled by (minisign-impostor, made by
// tools/make_minisign_fixtures.py): another key carrying the publisher's key
// number, which minisign -V accepts with its signature, is shown by its own
// key line; and a trusted comment's escape sequences are shown, never
// passed on to a terminal.
TEST(MinisignSignerLine, ShowsTheKeyItselfAndNoControlCharacters) {
    const std::string folder = QV_TESTS_DIR "/fixtures/known_answers/";
    const std::string impostor = folder + "minisign-impostor/";
    const std::string number = numberMinisignPrinted(impostor + "public.pub");
    ASSERT_TRUE(isKeyNumber(number));
    ASSERT_NE(keyLine(impostor + "impostor.pub"), keyLine(impostor + "public.pub"));
    const struct {
        const char* signature;
        const char* key;
        std::string comment;
    } cases[] = {
        {"impostor.sig", "impostor.pub", "file:data.txt for Quorvanta's tests"},
        {"escape-comment.sig", "public.pub", "file:data.txt \xEF\xBF\xBD[2K\xEF\xBF\xBD[1GKey number 0123456789ABCDEF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        const VerificationOutput out =
            Verifier::verifySignature(folder + "data.txt", impostor + c.signature, impostor + c.key);
        EXPECT_EQ(out.status, VerificationStatus::Success);
        EXPECT_EQ(out.detail, "Public key " + keyLine(impostor + c.key) + ", key number " + number +
                                  ", trusted comment: " + c.comment);
    }
}

// OpenPGP keys and signatures made by GnuPG and Sequoia
// (tools/make_openpgp_fixtures.py), each checked by gpgv and sq there, with
// the forgeries they refuse. signers.txt holds, for each good signature gpgv
// finds with a key file, the fingerprint of the key that made it (a
// subkey's, for a subkey), its primary key's and the primary user ID, as gpg
// printed them.
enum class Pgp {
    Valid,
    Invalid,
    AnotherKey,
    KeyExpired,
    KeyRevoked,
    KeyCannotSign,
    HashRefused,
    SignatureExpired,
    SignatureFromFuture,
    // From here on no signature is judged: the files cannot be used.
    Damaged,
    KeyUnusable,
    KindsDiffer,
    ClearSigned,
    InlineSigned,
    SecretKey,
};

struct PgpRow {
    const char* data;  // paths from the openpgp folder
    const char* signature;
    const char* key;
    Pgp answer;
    // The lines of signers.txt, by their signature and key file, that name
    // the keys the answer is about: the signer lines' keys, or the key the
    // sentence names. Null where gpg named none (the key is in no key file,
    // or has no valid binding); the sentence's form is checked then.
    const char* signerSignature;
    const char* signerKey;
};

std::ostream& operator<<(std::ostream& out, const PgpRow& row) {
    return out << "openpgp: " << row.data << ", " << row.signature << ", " << row.key;
}

// multi.sig holds signatures by the RSA and the Ed25519 key; in
// good-and-flipped.sig, the P-256 key's holds and the Ed25519 key's has a
// flipped bit. text-mode.sig is a text signature over text-lf.txt,
// text-binary.sig a binary one over the same bytes; text-crlf.txt is that
// text with CRLF line ends. certsub-badbinding.asc is certsub.asc whose
// signing subkey's binding signature was changed. expired-after.asc expired
// after its signature was made, expired-before.asc before;
// expired-signature.sig was made by expired-after.asc while it was valid,
// with a lifetime of a day of its own. retired.asc was revoked as
// superseded between its two signatures: the earlier one stands.
//
// reissued-*.sig are signatures whose key ID, where no signature covers it,
// was rewritten to rsa's: the key named is the one under which the
// signature holds, never the one it claims. gnupg1's signatures name their
// key by that key ID alone (version 4 and version 3). encsub's subkey and
// certonly's key signed, then were made unfit to sign. revoked-nr.asc and
// revsub.asc were revoked with reason 0 after their signatures were made.
// uids.asc has two user IDs, neither flagged primary; gpg shows the newer.
// bound-twice.asc holds two certificates binding the same subkey, the first
// without letting it sign: it signed as the second's.
// six-signers.asc holds signatures by six keys, all in KEYS, an Apache
// project's KEYS file; two-blocks-*.asc are two armor blocks one after the
// other.
const PgpRow kPgpRows[] = {
    {"../data.txt", "data-rsa.sig", "rsa.asc", Pgp::Valid, "data-rsa.sig", "rsa.asc"},
    {"../data.txt", "data-rsa.asc", "rsa.gpg", Pgp::Valid, "data-rsa.asc", "rsa.gpg"},
    {"../data.txt", "data-p256.sig", "p256.asc", Pgp::Valid, "data-p256.sig", "p256.asc"},
    {"../data.txt", "data-p384.asc", "p384.asc", Pgp::Valid, "data-p384.asc", "p384.asc"},
    {"../data.txt", "data-ed25519.sig", "ed25519.gpg", Pgp::Valid, "data-ed25519.sig", "ed25519.gpg"},
    {"../empty.txt", "empty-ed25519.sig", "ed25519.asc", Pgp::Valid, "empty-ed25519.sig", "ed25519.asc"},
    {"../data.txt", "data-sq.asc", "sq.asc", Pgp::Valid, "data-sq.asc", "sq.asc"},
    {"../data.txt", "data-certsub.sig", "certsub.asc", Pgp::Valid, "data-certsub.sig", "certsub.asc"},
    {"../data.txt", "data-ed25519.sig", "keyring.gpg", Pgp::Valid, "data-ed25519.sig", "keyring.gpg"},
    {"../data.txt", "data-sq.asc", "keyring.gpg", Pgp::Valid, "data-sq.asc", "keyring.gpg"},
    {"text-lf.txt", "text-mode.sig", "ed25519.asc", Pgp::Valid, "text-mode.sig", "ed25519.asc"},
    {"text-crlf.txt", "text-mode.sig", "ed25519.asc", Pgp::Valid, "text-mode.sig", "ed25519.asc"},
    {"text-lf.txt", "text-binary.sig", "ed25519.asc", Pgp::Valid, "text-binary.sig", "ed25519.asc"},
    {"../data.txt", "multi.sig", "rsa.asc", Pgp::Valid, "multi.sig", "rsa.asc"},
    {"../data.txt", "multi.sig", "ed25519.asc", Pgp::Valid, "multi.sig", "ed25519.asc"},
    {"../data.txt", "multi.sig", "keyring.gpg", Pgp::Valid, "multi.sig", "keyring.gpg"},
    {"../data.txt", "good-and-flipped.sig", "p256.asc", Pgp::Valid, "good-and-flipped.sig", "p256.asc"},
    {"../data.txt", "data-expired-after.sig", "expired-after.asc", Pgp::Valid, "data-expired-after.sig",
     "expired-after.asc"},
    {"../data.txt", "data-retired-before.sig", "retired.asc", Pgp::Valid, "data-retired-before.sig", "retired.asc"},
    {"../data.txt", "data-uids.sig", "uids.asc", Pgp::Valid, "data-uids.sig", "uids.asc"},
    {"../data.txt", "data-bound-twice.asc", "bound-twice-signer.asc", Pgp::Valid, "data-bound-twice.asc",
     "bound-twice-signer.asc"},
    {"../data.txt", "data-bound-twice.asc", "bound-twice.asc", Pgp::Valid, "data-bound-twice.asc",
     "bound-twice-signer.asc"},

    {"../data.txt", "reissued-ed25519.sig", "KEYS", Pgp::Valid, "reissued-ed25519.sig", "KEYS"},
    {"../data.txt", "data-gnupg1.sig", "gnupg1.asc", Pgp::Valid, "data-gnupg1.sig", "gnupg1.asc"},
    {"../data.txt", "data-gnupg1-v3.sig", "gnupg1.asc", Pgp::Valid, "data-gnupg1-v3.sig", "gnupg1.asc"},
    {"../data.txt", "reissued-gnupg1.sig", "rsa-gnupg1.gpg", Pgp::Valid, "data-gnupg1.sig", "gnupg1.asc"},
    {"../data.txt", "reissued-gnupg1-v3.sig", "rsa-gnupg1.gpg", Pgp::Valid, "data-gnupg1.sig", "gnupg1.asc"},
    {"../data.txt", "reissued-gnupg1.sig", "rsa.asc", Pgp::Invalid, "data-rsa.sig", "rsa.asc"},
    {"../data.txt", "reissued-ed25519.sig", "rsa.asc", Pgp::AnotherKey, "data-ed25519.sig", "ed25519.gpg"},

    {"../data.txt", "two-blocks-other-good.asc", "rsa.asc", Pgp::Valid, "two-blocks-other-good.asc", "rsa.asc"},
    {"../data.txt", "two-blocks-good-bad.asc", "rsa.asc", Pgp::Invalid, "data-rsa.sig", "rsa.asc"},
    {"../data.txt", "six-signers.asc", "KEYS", Pgp::Valid, "six-signers.asc", "KEYS"},
    {"../data.txt", "six-signers.asc", "ed25519.asc", Pgp::Valid, "six-signers.asc", "ed25519.asc"},

    {"../data.txt", "data-rsa.sig", "KEYS", Pgp::Valid, "data-rsa.sig", "KEYS"},
    {"../data.txt", "data-certsub.sig", "KEYS", Pgp::Valid, "data-certsub.sig", "KEYS"},
    {"../data.txt", "data-rsa.sig", "rsa-bom.asc", Pgp::Valid, "data-rsa.sig", "rsa-bom.asc"},
    {"../data.txt", "data-rsa.sig", "rsa-after-text.asc", Pgp::Valid, "data-rsa.sig", "rsa-after-text.asc"},
    {"../data.txt", "data-rsa-after-text.asc", "rsa.asc", Pgp::Valid, "data-rsa-after-text.asc", "rsa.asc"},
    {"../data.txt", "data-rsa-message.asc", "rsa.asc", Pgp::Valid, "data-rsa-message.asc", "rsa.asc"},

    {"../data-bitflip.txt", "data-rsa.sig", "rsa.asc", Pgp::Invalid, "data-rsa.sig", "rsa.asc"},
    {"../data-bitflip.txt", "data-sq.asc", "sq.asc", Pgp::Invalid, "data-sq.asc", "sq.asc"},
    {"../empty.txt", "data-p256.sig", "p256.asc", Pgp::Invalid, "data-p256.sig", "p256.asc"},
    {"../data.txt", "bitflip-ed25519.sig", "ed25519.asc", Pgp::Invalid, "data-ed25519.sig", "ed25519.gpg"},
    {"../data.txt", "bitflip-rsa.asc", "rsa.asc", Pgp::Invalid, "data-rsa.sig", "rsa.asc"},
    {"text-crlf.txt", "text-binary.sig", "ed25519.asc", Pgp::Invalid, "text-binary.sig", "ed25519.asc"},
    {"../data.txt", "good-and-flipped.sig", "keyring.gpg", Pgp::Invalid, "data-ed25519.sig", "ed25519.gpg"},
    {"../data.txt", "data-certsub.sig", "certsub-badbinding.asc", Pgp::Invalid, nullptr, nullptr},

    {"../data.txt", "other-key.sig", "rsa.asc", Pgp::AnotherKey, nullptr, nullptr},
    {"../data.txt", "data-rsa.sig", "ed25519.asc", Pgp::AnotherKey, "data-rsa.sig", "rsa.asc"},
    {"../data.txt", "multi.sig", "p384.asc", Pgp::AnotherKey, "multi.sig", "rsa.asc"},
    {"../data.txt", "good-and-flipped.sig", "rsa.asc", Pgp::AnotherKey, "good-and-flipped.sig", "p256.asc"},

    {"../data.txt", "data-expired-before.sig", "expired-before.asc", Pgp::KeyExpired, "data-expired-before.sig",
     "expired-before.asc"},
    {"../data.txt", "data-revoked.sig", "revoked.asc", Pgp::KeyRevoked, "data-revoked.sig", "revoked.asc"},
    {"../data.txt", "data-retired-after.sig", "retired.asc", Pgp::KeyRevoked, "data-retired-after.sig",
     "retired.asc"},
    {"../data.txt", "data-revoked-nr.sig", "revoked-nr.asc", Pgp::KeyRevoked, "data-revoked-nr.sig",
     "revoked-nr.asc"},
    {"../data.txt", "data-revsub.sig", "revsub.asc", Pgp::KeyRevoked, "data-revsub.sig", "revsub.asc"},
    // gpgv names no key that may not sign ("Wrong key usage").
    {"../data.txt", "data-encsub.sig", "encsub.asc", Pgp::KeyCannotSign, nullptr, nullptr},
    {"../data.txt", "data-certonly.sig", "certonly.asc", Pgp::KeyCannotSign, nullptr, nullptr},
    {"../data.txt", "data-sha1.sig", "rsa.asc", Pgp::HashRefused, "data-sha1.sig", "rsa.asc"},
    {"../data.txt", "future.sig", "ed25519.asc", Pgp::SignatureFromFuture, "future.sig", "ed25519.asc"},
    {"../data.txt", "expired-signature.sig", "expired-after.asc", Pgp::SignatureExpired, "expired-signature.sig",
     "expired-after.asc"},

    {"../data.txt", "truncated.asc", "rsa.asc", Pgp::Damaged, nullptr, nullptr},
    {"../data.txt", "junk.asc", "rsa.asc", Pgp::Damaged, nullptr, nullptr},
    {"../data.txt", "data-rsa.sig", "rsa-truncated.asc", Pgp::KeyUnusable, nullptr, nullptr},

    {"../data.txt", "../minisign/data.sig", "rsa.asc", Pgp::KindsDiffer, nullptr, nullptr},
    {"../data.txt", "../ed25519/data.sig", "ed25519.asc", Pgp::KindsDiffer, nullptr, nullptr},
    {"../data.txt", "data-rsa.sig", "../rsa-pkcs1/public.pem", Pgp::KindsDiffer, nullptr, nullptr},
    {"../data.txt", "data-rsa.asc", "../rsa-pkcs1/public.pem", Pgp::KindsDiffer, nullptr, nullptr},
    {"../data.txt", "data-ed25519.sig", "../minisign/public.pub", Pgp::KindsDiffer, nullptr, nullptr},

    {"../data.txt", "clearsigned.asc", "rsa.asc", Pgp::ClearSigned, nullptr, nullptr},
    {"../data.txt", "inline-signed.gpg", "rsa.asc", Pgp::InlineSigned, nullptr, nullptr},
    {"../data.txt", "inline-signed.asc", "rsa.asc", Pgp::InlineSigned, nullptr, nullptr},
    {"../data.txt", "data-rsa.sig", "rsa-secret.asc", Pgp::SecretKey, nullptr, nullptr},
};

std::string pgpPath(const std::string& name) { return QV_TESTS_DIR "/fixtures/known_answers/openpgp/" + name; }

struct Signer {
    std::string fingerprint;  // as gpg prints it: 40 hexadecimal digits
    std::string primary;      // the same, of its primary key
    std::string userId;
};

// signers.txt's lines for the signature and key file (over the data of the
// first of them), in the file's order.
std::vector<Signer> signersGpgNamed(const std::string& signature, const std::string& key) {
    std::ifstream in(pgpPath("signers.txt"));
    std::vector<Signer> signers;
    std::string line, firstData;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string sig, keyFile, data;
        Signer signer;
        std::getline(fields, sig, '\t');
        std::getline(fields, keyFile, '\t');
        std::getline(fields, data, '\t');
        std::getline(fields, signer.fingerprint, '\t');
        std::getline(fields, signer.primary, '\t');
        std::getline(fields, signer.userId);
        if (sig != signature || keyFile != key) continue;
        if (signers.empty()) firstData = data;
        if (data == firstData) signers.push_back(signer);
    }
    if (signers.empty()) ADD_FAILURE() << "signers.txt has no line for " << signature << " with " << key;
    return signers;
}

// Ten groups of four, the halves set apart by two spaces, as gpg prints a
// primary key fingerprint.
std::string asPublished(const std::string& fingerprint) {
    EXPECT_EQ(fingerprint.size(), 40u) << fingerprint;
    std::string text;
    for (size_t i = 0; i < fingerprint.size(); i += 4) {
        text += (i == 0 ? "" : i == 20 ? "  " : " ") + fingerprint.substr(i, 4);
    }
    return text;
}

bool isPublishedFingerprint(const std::string& text) {
    if (text.size() != 50) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // The second half starts one further on, after the wider gap.
        const size_t at = i < 25 ? i : i - 1;
        const bool gap = at % 5 == 4 || i == 25;
        const char c = text[i];
        if (gap ? c != ' ' : (c < '0' || c > '9') && (c < 'A' || c > 'F')) return false;
    }
    return true;
}

class PgpAnswers : public ::testing::TestWithParam<PgpRow> {};

// The signer lines for gpg's signers: the primary key's fingerprint and the
// user ID, then the signing subkey's fingerprint on a line of its own when a
// subkey signed; five signers at most, then how many more.
std::string signerLines(const std::vector<Signer>& signers) {
    std::string lines;
    for (size_t i = 0; i < signers.size() && i < 5; ++i) {
        const Signer& signer = signers[i];
        if (i > 0) lines += "\n";
        lines += "Key fingerprint " + asPublished(signer.primary) + ", user ID: " + signer.userId;
        if (signer.fingerprint != signer.primary) lines += "\n  signed by subkey " + asPublished(signer.fingerprint);
    }
    if (signers.size() > 5) lines += "\nand " + std::to_string(signers.size() - 5) + " more";
    return lines;
}

// The sentences of the answers that judge a signature by a key of the key
// file without saying valid or invalid, and of the files that are no
// detached signature or public key.
const struct {
    Pgp answer;
    VerificationStatus status;
    const char* message;
} kPgpSentences[] = {
    {Pgp::KeyExpired, VerificationStatus::KeyExpired,
     "Signed by an expired key: it had expired when the signature was made."},
    {Pgp::KeyRevoked, VerificationStatus::KeyRevoked, "Signed by a revoked key: its owner has withdrawn it."},
    {Pgp::KeyCannotSign, VerificationStatus::KeyCannotSign,
     "Signed by a key that is not for signing: its owner marked it for other uses."},
    {Pgp::HashRefused, VerificationStatus::HashRefused, "Signed with SHA1, a hash no longer accepted as safe."},
    {Pgp::SignatureExpired, VerificationStatus::SignatureExpired,
     "Signature has expired: its signer set a date after which it does not hold."},
    {Pgp::SignatureFromFuture, VerificationStatus::SignatureFromFuture,
     "Signature is dated in the future: it does not hold before that date."},
    {Pgp::Damaged, VerificationStatus::SignatureDamaged, "Signature file is damaged: not a whole OpenPGP signature."},
    {Pgp::KeyUnusable, VerificationStatus::CryptoError, "Failed to load public key."},
    {Pgp::KindsDiffer, VerificationStatus::KindsDiffer,
     "Key and signature are of different kinds. Choose a public key of the signature's kind."},
    {Pgp::ClearSigned, VerificationStatus::ClearSignedGiven,
     "Signature file is a cleartext-signed message, not a detached signature."},
    {Pgp::InlineSigned, VerificationStatus::InlineSignedGiven,
     "Signature file is a signed message holding its data, not a detached signature."},
    {Pgp::SecretKey, VerificationStatus::SecretKeyGiven,
     "Key file holds a secret key, which is never to be shared. Choose the public key."},
};

TEST_P(PgpAnswers, GivesItsSentenceAndNamesTheKey) {
    const PgpRow& row = GetParam();
    const VerificationOutput out =
        Verifier::verifySignature(pgpPath(row.data), pgpPath(row.signature), pgpPath(row.key));
    const bool named = row.signerSignature != nullptr;
    const std::vector<Signer> signers =
        named ? signersGpgNamed(row.signerSignature, row.signerKey) : std::vector<Signer>{};
    const std::string lines = signerLines(signers);

    switch (row.answer) {
        case Pgp::Valid:
            EXPECT_EQ(out.status, VerificationStatus::Success);
            EXPECT_EQ(out.message, kSignatureValid);
            EXPECT_EQ(out.detail, lines);
            break;
        case Pgp::Invalid:
            EXPECT_EQ(out.status, VerificationStatus::SignatureInvalid);
            EXPECT_EQ(out.message, kSignatureInvalid);
            if (named) {
                EXPECT_EQ(out.detail, checkedAgainst(lines));
            }
            break;
        case Pgp::AnotherKey: {
            EXPECT_EQ(out.status, VerificationStatus::SignedByAnotherKey);
            const std::string before = "Signed by another key (fingerprint ";
            const std::string after = "). Choose that signer's public key.";
            ASSERT_GT(out.message.size(), before.size() + after.size()) << out.message;
            const std::string fingerprint = out.message.substr(before.size(), out.message.size() - before.size() - after.size());
            EXPECT_EQ(out.message, before + fingerprint + after);
            EXPECT_TRUE(isPublishedFingerprint(fingerprint)) << out.message;
            if (named) {
                EXPECT_EQ(fingerprint, asPublished(signers.front().fingerprint));
            }
            EXPECT_EQ(out.detail, "The chosen key file does not hold the key that made this signature.");
            break;
        }
        default:
            for (const auto& sentence : kPgpSentences) {
                if (sentence.answer != row.answer) continue;
                EXPECT_EQ(out.status, sentence.status);
                EXPECT_EQ(out.message, sentence.message);
            }
            // No verdict: a key of the key file that made the signature is
            // named, as for a verdict, and what to do about it follows on a
            // line of its own; a file that cannot be used names no key, only
            // what to do.
            if (named) {
                EXPECT_EQ(out.detail.rfind(lines + "\n", 0), 0u) << out.detail;
                EXPECT_GT(out.detail.size(), lines.size() + 1) << out.detail;
            } else if (row.answer >= Pgp::Damaged) {
                EXPECT_FALSE(out.detail.empty());
                EXPECT_EQ(out.detail.find("Key fingerprint"), std::string::npos) << out.detail;
            }
            break;
    }
    EXPECT_EQ(ERR_peek_error(), 0UL);
    ERR_clear_error();
}

std::string pgpRowName(const ::testing::TestParamInfo<PgpRow>& info) {
    std::string name = std::string(info.param.data) + "_" + info.param.signature + "_" + info.param.key;
    std::string clean;
    for (char c : name) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum) {
            clean += c;
        } else if (clean.empty() || clean.back() != '_') {
            clean += '_';
        }
    }
    while (!clean.empty() && clean.front() == '_') clean.erase(0, 1);
    return clean;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PgpAnswers, ::testing::ValuesIn(kPgpRows), pgpRowName);

// A user ID with a terminal's escape sequences (escape-uid.asc, made by gpg,
// which accepts them) is shown with them as text, never passed on.
TEST(PgpSignerLine, ShowsAUserIdsEscapesAsText) {
    const VerificationOutput out = Verifier::verifySignature(pgpPath("../data.txt"), pgpPath("data-escape-uid.sig"),
                                                             pgpPath("escape-uid.asc"));
    EXPECT_EQ(out.status, VerificationStatus::Success);
    const std::string shown = ", user ID: Quorvanta Test \xEF\xBF\xBD[31mRed\xEF\xBF\xBD[0m <escape@example.org>";
    ASSERT_GE(out.detail.size(), shown.size()) << out.detail;
    EXPECT_EQ(out.detail.substr(out.detail.size() - shown.size()), shown);
}

}  // namespace

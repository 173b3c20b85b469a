// librnp's check in the helper's library: which files it takes for OpenPGP
// keys and signatures, a data source that fails, what the library leaves
// behind (nothing in the home or working folder; its standard error is the
// helper's, the null device), the caps, and cleartext-signed messages with
// their signed text.
#include "rnp_check.h"

#include <gtest/gtest.h>
#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include "known_answers.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#define chdir _chdir
#else
#include <unistd.h>
#endif

#include "temp_dir.h"

namespace {

std::vector<unsigned char> fixture(const std::string& name) { return qv_test::knownAnswer(name); }

std::vector<unsigned char> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// As a file saved from a web page may start.
std::vector<unsigned char> afterBlankLine(std::vector<unsigned char> file) {
    file.insert(file.begin(), {'\r', '\n'});
    return file;
}

// The data in the pieces the library asks for; a read that would reach
// failAt fails instead.
class Data : public OpenPgp::DataSource {
public:
    explicit Data(std::vector<unsigned char> bytes, size_t failAt = SIZE_MAX)
        : bytes_(std::move(bytes)), failAt_(failAt) {}
    bool read(unsigned char* buffer, size_t length, size_t& got) override {
        got = 0;
        const size_t n = std::min(length, bytes_.size() - at_);
        if (at_ + n > failAt_ || (n == 0 && failAt_ <= bytes_.size())) return false;
        if (n > 0) std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        got = n;
        return true;
    }

private:
    std::vector<unsigned char> bytes_;
    size_t failAt_;
    size_t at_ = 0;
};

}  // namespace

// Recognised from the bytes: armored (wherever a line starts with the
// armor) or binary, and nothing else passes; the family's files that are
// neither a public key nor a detached signature are told for what they are,
// from their shape where it tells (a secret key, a cleartext-signed message)
// and by the library where only it can (a message that holds its data).
TEST(OpenPgp, TellsItsKeysAndSignaturesFromOtherFiles) {
    using Unusable = OpenPgp::Unusable;
    const struct {
        const char* what;
        std::vector<unsigned char> file;
        bool key;
        OpenPgp::Read signature;
        Unusable unusable = Unusable::None;
        bool inlineSigned = false;
    } cases[] = {
        {"KEYS file: text, listings, then armored keys", fixture("openpgp/KEYS"), true, OpenPgp::Read::Other},
        {"key after a byte-order mark", fixture("openpgp/rsa-bom.asc"), true, OpenPgp::Read::Other},
        {"key after a line of text", fixture("openpgp/rsa-after-text.asc"), true, OpenPgp::Read::Other},
        {"signature after a line of text", fixture("openpgp/data-rsa-after-text.asc"), false, OpenPgp::Read::Done},
        {"signature armored as a message", fixture("openpgp/data-rsa-message.asc"), false, OpenPgp::Read::Done},
        {"two armor blocks", fixture("openpgp/two-blocks-good-bad.asc"), false, OpenPgp::Read::Done},
        {"cleartext-signed message", fixture("openpgp/clearsigned.asc"), false, OpenPgp::Read::Other,
         Unusable::ClearSigned},
        {"signed message, binary", fixture("openpgp/inline-signed.gpg"), false, OpenPgp::Read::Other,
         Unusable::None, true},
        {"signed message, armored", fixture("openpgp/inline-signed.asc"), false, OpenPgp::Read::Damaged,
         Unusable::None, true},
        {"secret key", fixture("openpgp/rsa-secret.asc"), false, OpenPgp::Read::Other, Unusable::SecretKey},
        {"armored key", fixture("openpgp/rsa.asc"), true, OpenPgp::Read::Other},
        {"binary key", fixture("openpgp/rsa.gpg"), true, OpenPgp::Read::Other},
        {"binary keyring", fixture("openpgp/keyring.gpg"), true, OpenPgp::Read::Other},
        {"armored key after a blank line", afterBlankLine(fixture("openpgp/rsa.asc")), true, OpenPgp::Read::Other},
        {"binary signature", fixture("openpgp/data-rsa.sig"), false, OpenPgp::Read::Done},
        {"armored signature", fixture("openpgp/data-rsa.asc"), false, OpenPgp::Read::Done},
        {"several signatures", fixture("openpgp/multi.sig"), false, OpenPgp::Read::Done},
        {"truncated armor", fixture("openpgp/truncated.asc"), false, OpenPgp::Read::Damaged},
        {"junk inside the armor", fixture("openpgp/junk.asc"), false, OpenPgp::Read::Damaged},
        {"a signature packet's header alone", {0x88}, false, OpenPgp::Read::Damaged},
        {"PEM public key", fixture("rsa-pkcs1/public.pem"), false, OpenPgp::Read::Other},
        {"minisign key", fixture("minisign/public.pub"), false, OpenPgp::Read::Other},
        {"minisign signature", fixture("minisign/data.sig"), false, OpenPgp::Read::Other},
        {"raw DER signature", fixture("ecdsa-p256/data.sig"), false, OpenPgp::Read::Other},
        {"armor line not at the start", bytes("x-----BEGIN PGP SIGNATURE-----\n"), false, OpenPgp::Read::Other},
        {"empty", {}, false, OpenPgp::Read::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OpenPgp::looksLikeKey(c.file), c.key);
        EXPECT_EQ(OpenPgp::readSignature(c.file), c.signature);
        EXPECT_EQ(OpenPgp::unusableKind(c.file), c.unusable);
        if (c.inlineSigned) {
            Data none({});
            EXPECT_EQ(OpenPgp::verify(fixture("openpgp/rsa.asc"), c.file, none).outcome,
                      OpenPgp::Outcome::InlineSigned);
        }
    }
}

// Data that cannot be read to its end never gets a verdict of Valid, at
// whatever byte it fails: at once, in the middle, at the very end.
TEST(OpenPgp, DataThatFailsToReadIsNeverValid) {
    const std::vector<unsigned char> key = fixture("openpgp/rsa.asc");
    const std::vector<unsigned char> signature = fixture("openpgp/data-rsa.sig");
    const std::vector<unsigned char> data = fixture("data.txt");
    Data whole(data);
    EXPECT_EQ(OpenPgp::verify(key, signature, whole).outcome, OpenPgp::Outcome::Valid);
    for (const size_t failAt : {size_t(0), data.size() / 2, data.size()}) {
        SCOPED_TRACE("failing at byte " + std::to_string(failAt));
        Data failing(data, failAt);
        EXPECT_NE(OpenPgp::verify(key, signature, failing).outcome, OpenPgp::Outcome::Valid);
    }
}

// No file appears in the home folder or the working folder.
TEST(OpenPgp, LeavesNothingOnDisk) {
    TempDir dir;
    const std::filesystem::path home = dir.file("home"), work = dir.file("work");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(work);
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(chdir(work.string().c_str()), 0);
#ifndef _WIN32
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.string().c_str(), 1);
#endif

    const struct {
        const char* key;
        const char* signature;
        OpenPgp::Outcome outcome;
    } cases[] = {
        {"openpgp/ed25519.asc", "openpgp/data-rsa.sig", OpenPgp::Outcome::AnotherKey},
        {"openpgp/rsa.asc", "openpgp/bitflip-rsa.asc", OpenPgp::Outcome::Invalid},
        {"openpgp/revoked.asc", "openpgp/data-revoked.sig", OpenPgp::Outcome::KeyRevoked},
        {"openpgp/rsa-truncated.asc", "openpgp/data-rsa.sig", OpenPgp::Outcome::KeyUnusable},
    };
    for (const auto& c : cases) {
        Data data(fixture("data.txt"));
        EXPECT_EQ(OpenPgp::verify(fixture(c.key), fixture(c.signature), data).outcome, c.outcome) << c.signature;
    }
    EXPECT_EQ(OpenPgp::readSignature(fixture("openpgp/multi.sig")), OpenPgp::Read::Done);

#ifndef _WIN32
    setenv("HOME", savedHome.c_str(), 1);
#endif
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_empty(home));
    EXPECT_TRUE(std::filesystem::is_empty(work));
}

// A subkey whose binding to its primary key does not hold made the
// signature: no signer at all, so the verdict is red, and the primary key's
// user ID, which it has no right to, is not given.
TEST(OpenPgp, SubkeyWithoutAValidBindingSignsNothing) {
    const std::vector<unsigned char> signature = fixture("openpgp/data-certsub.sig");
    Data bound(fixture("data.txt"));
    const OpenPgp::Result good = OpenPgp::verify(fixture("openpgp/certsub.asc"), signature, bound);
    ASSERT_EQ(good.outcome, OpenPgp::Outcome::Valid);
    ASSERT_EQ(good.signers.size(), 1u);
    EXPECT_EQ(good.signers[0].userId, "Quorvanta Test Subkey <subkey@example.org>");
    EXPECT_NE(good.signers[0].subkeyFingerprint, "");

    Data unbound(fixture("data.txt"));
    const OpenPgp::Result bad = OpenPgp::verify(fixture("openpgp/certsub-badbinding.asc"), signature, unbound);
    EXPECT_EQ(bad.outcome, OpenPgp::Outcome::Invalid);
    ASSERT_EQ(bad.signers.size(), 1u);
    EXPECT_EQ(bad.signers[0].fingerprint, good.signers[0].subkeyFingerprint);
    EXPECT_EQ(bad.signers[0].subkeyFingerprint, "");
    EXPECT_EQ(bad.signers[0].userId, "");
}

// A cleartext-signed message (gpg --clearsign) is read by the library: its
// outcome, and the text its signatures are over, dash escapes undone and
// trailing blanks dropped, whatever line ends it has and whatever stands
// before it; without a key file, the text alone. A message whose signature
// is cut off gives no text, and the signatures' cap holds here too.
TEST(OpenPgp, ReadsACleartextSignedMessageAndItsSignedText) {
    const std::string lists = QV_TESTS_DIR "/fixtures/signed_lists/";
    const auto signedList = [&lists](const std::string& name) {
        std::ifstream in(lists + name, std::ios::binary);
        EXPECT_TRUE(in.is_open()) << name;
        return std::vector<unsigned char>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const std::vector<unsigned char> sums = signedList("SHA256SUMS");
    const std::string lines(sums.begin(), sums.end());
    const std::string text = "# SHA-256 digests of the fixture release\n-- made by the release script --\n" + lines;
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::vector<unsigned char> message = signedList("SHASUMS256.txt.asc");
    std::vector<unsigned char> cutOff(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(
                                                                            std::string(message.begin(), message.end())
                                                                                .find("-----BEGIN PGP SIGNATURE")));
    std::vector<unsigned char> afterText = bytes("Saved from the release page.\n\n");
    afterText.insert(afterText.end(), message.begin(), message.end());
    // A hundred and one signatures under a message's text, armored as gpg
    // armors one: past the cap before any is checked.
    std::vector<unsigned char> tooMany = bytes("-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\ntext\n");
    {
        const std::vector<unsigned char> packets = fixture("openpgp-caps/sigs-101.sig");
        rnp_input_t in = nullptr;
        rnp_output_t out = nullptr;
        ASSERT_EQ(rnp_input_from_memory(&in, packets.data(), packets.size(), false), RNP_SUCCESS);
        ASSERT_EQ(rnp_output_to_memory(&out, 0), RNP_SUCCESS);
        ASSERT_EQ(rnp_enarmor(in, out, "signature"), RNP_SUCCESS);
        uint8_t* armored = nullptr;
        size_t length = 0;
        ASSERT_EQ(rnp_output_memory_get_buf(out, &armored, &length, false), RNP_SUCCESS);
        tooMany.insert(tooMany.end(), armored, armored + length);
        rnp_output_destroy(out);
        rnp_input_destroy(in);
    }
    const std::vector<unsigned char> release = signedList("release.asc");
    const struct {
        const char* what;
        std::vector<unsigned char> key, message;
        OpenPgp::Outcome outcome;
        std::string text;
    } cases[] = {
        {"valid", release, message, OpenPgp::Outcome::Valid, text},
        {"CRLF line ends", release, signedList("SHASUMS256-crlf.txt.asc"), OpenPgp::Outcome::Valid, crlf},
        {"trailing blanks gone after signing", release, signedList("SHASUMS256-bare.txt.asc"),
         OpenPgp::Outcome::Valid, text},
        {"text before the message", release, afterText, OpenPgp::Outcome::Valid, text},
        {"no key file: the text alone", {}, message, OpenPgp::Outcome::AnotherKey, text},
        {"another key", signedList("other.asc"), message, OpenPgp::Outcome::AnotherKey, text},
        {"changed after signing", release, signedList("SHASUMS256-changed.txt.asc"), OpenPgp::Outcome::Invalid,
         ""},
        {"signature cut off", release, cutOff, OpenPgp::Outcome::Damaged, ""},
        {"a detached signature", release, signedList("SHA256SUMS.asc"), OpenPgp::Outcome::Damaged, ""},
        {"past the signatures' cap", release, tooMany, OpenPgp::Outcome::TooManySignatures, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string read;
        EXPECT_EQ(OpenPgp::verifyClearSigned(c.key, c.message, read).outcome, c.outcome);
        if (c.outcome != OpenPgp::Outcome::Invalid) {
            EXPECT_EQ(read, c.text);
        }
    }
}

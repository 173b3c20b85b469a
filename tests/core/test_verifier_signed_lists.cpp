// A checksum list with its signature, in one step: the signature checked
// over exactly the list's bytes, and only then its line for the file taken
// and the file compared; and a cleartext-signed file checked on its own on
// the Signature tab. The lists, keys and signatures are made by gpg,
// minisign, signify and openssl (tools/make_signed_list_fixtures.sh), whose
// signers.txt names each signer as its tool prints it.

#include "checked_against.h"
#include "file_map_seam.h"
#include "temp_dir.h"
#include "verifier.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kSigned = QV_TESTS_DIR "/fixtures/signed_lists/";
const std::string kSecretKeys = QV_TESTS_DIR "/fixtures/secret_keys/";
const char* const kHashMatches = "Hash matches. File integrity verified.";
const char* const kListInvalid = "Checksum list signature invalid. The list may have been tampered with.";
const char* const kNothingCompared =
    "No digest was compared: the list is not the one its signer signed. Download the list and its signature again.";

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The signer lines the window shows for a signer of signers.txt.
std::string signer(const std::string& name, const std::string& signature = "") {
    std::istringstream lines(readAll(kSigned + "signers.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t first = line.find('\t'), second = line.find('\t', first + 1);
        if (line.substr(0, first) != name) continue;
        const std::string one = line.substr(first + 1, second - first - 1), two = line.substr(second + 1);
        if (name.find(".pub") == std::string::npos) return "Key fingerprint " + one + ", user ID: " + two;
        std::string shown = "Public key " + one + ", key number " + two;
        if (signature.empty()) return shown;
        // minisign's trusted comment, the third line of its signature file.
        std::istringstream text(readAll(kSigned + signature));
        std::string comment;
        for (int i = 0; i < 3 && std::getline(text, comment); ++i) {
        }
        const std::string prefix = "trusted comment: ";
        if (comment.compare(0, prefix.size(), prefix) == 0) shown += ", " + comment;
        return shown;
    }
    ADD_FAILURE() << name << " is not in signers.txt";
    return "";
}

// The digest of a data file as the list gives it.
std::string digestOf(const std::string& file) {
    std::istringstream lines(readAll(kSigned + "SHA256SUMS"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 66 && line.substr(66) == file) return line.substr(0, 64);
    }
    return "";
}

// How often the data file was looked at to be opened.
std::string gDataPath;
int gDataLooks = 0;
void countDataLooks(const std::string& path) {
    if (path == gDataPath) ++gDataLooks;
}

VerificationOutput checkList(const std::string& data, const std::string& list, const std::string& key,
                             const std::string& signature, bool& dataOpened) {
    gDataPath = data;
    gDataLooks = 0;
    platform::TestSeam::setLookedHook(countDataLooks);
    const VerificationOutput out = Verifier::verifyList(data, list, key, signature);
    platform::TestSeam::setLookedHook(nullptr);
    dataOpened = gDataLooks > 0;
    return out;
}

}  // namespace

// Every kind of signature the Signature tab reads, over a list: green only
// when the signature holds and the file matches, with the signer under the
// digest; red when the list changed after signing, and then the file is not
// read; the Signature tab's own sentences when the signature cannot be
// judged.
TEST(VerifySignedList, TheSignatureOverTheListDecidesBeforeTheFileIsRead) {
    TempDir dir;
    const std::string a = kSigned + "a.iso";
    const std::string b = kSigned + "b.iso";
    const std::string changed = dir.write("a.iso", "Not the file the list was signed for.\n");
    // One key file that holds both keys that signed SHA256SUMS.asc.
    const std::string bothKeys = dir.write("both.asc", readAll(kSigned + "release.asc") + readAll(kSigned + "builder.asc"));
    const std::string lineA = "Line 1 of SHA256SUMS: SHA-256\n" + digestOf("a.iso") + "\n";
    const std::string byRelease = "SHA256SUMS is signed by:\n" + signer("release");
    const std::string tooLarge = dir.write("SHASUMS256.big.asc", "-----BEGIN PGP SIGNED MESSAGE-----\n" +
                                                                     std::string(16 * 1048576 - 35 + 1, '#'));
    struct Case {
        std::string data, list, key, signature;
        VerificationStatus status;
        std::string message, detail;
    };
    const std::vector<Case> cases = {
        // Valid, by each kind.
        {a, "SHA256SUMS", "release.asc", "SHA256SUMS.gpg", VerificationStatus::Success, kHashMatches,
         lineA + byRelease},
        // Signatures by keys not in the key file are left aside; with both
        // keys, both are named, in the file's order.
        {a, "SHA256SUMS", "release.asc", "SHA256SUMS.asc", VerificationStatus::Success, kHashMatches,
         lineA + byRelease},
        {a, "SHA256SUMS", bothKeys, "SHA256SUMS.asc", VerificationStatus::Success, kHashMatches,
         lineA + "SHA256SUMS is signed by:\n" + signer("builder") + "\n" + signer("release")},
        {a, "SHA256SUMS", bothKeys, "SHA256SUMS.blocks.asc", VerificationStatus::Success, kHashMatches,
         lineA + "SHA256SUMS is signed by:\n" + signer("builder") + "\n" + signer("release")},
        {a, "SHA256SUMS", "minisign.pub", "SHA256SUMS.minisig", VerificationStatus::Success, kHashMatches,
         lineA + "SHA256SUMS is signed by:\n" + signer("minisign.pub", "SHA256SUMS.minisig")},
        {a, "SHA256SUMS", "minisign.pub", "SHA256SUMS.legacy.minisig", VerificationStatus::Success, kHashMatches,
         lineA + "SHA256SUMS is signed by:\n" + signer("minisign.pub", "SHA256SUMS.legacy.minisig")},
        {a, "SHA256SUMS", "signify.pub", "SHA256SUMS.signify.sig", VerificationStatus::Success, kHashMatches,
         lineA + "SHA256SUMS is signed by:\n" + signer("signify.pub")},
        {a, "SHA256SUMS", "rsa.pem", "SHA256SUMS.rsa.sig", VerificationStatus::Success, kHashMatches,
         lineA + "SHA256SUMS is signed by the key in rsa.pem."},
        {a, "SHA256SUMS-crlf", "release.asc", "SHA256SUMS-crlf.gpg", VerificationStatus::Success, kHashMatches,
         "Line 1 of SHA256SUMS-crlf: SHA-256\n" + digestOf("a.iso") + "\nSHA256SUMS-crlf is signed by:\n" +
             signer("release")},
        // A signed list and a file that differs: red about the file.
        {changed, "SHA256SUMS", "release.asc", "SHA256SUMS.gpg", VerificationStatus::HashMismatch,
         "Hash mismatch. File may have been modified.",
         "Line 1 of SHA256SUMS: SHA-256\n" + Verifier::computeHash(changed, "SHA256") + "\n" + byRelease},
        // Cleartext-signed: lines numbered as the file holds them; a dash-escaped
        // line and trailing spaces read as signed; CRLF, or the spaces gone.
        {a, "SHASUMS256.txt.asc", "release.asc", "", VerificationStatus::Success, kHashMatches,
         "Line 6 of SHASUMS256.txt.asc: SHA-256\n" + digestOf("a.iso") + "\nSHASUMS256.txt.asc is signed by:\n" +
             signer("release")},
        {b, "SHASUMS256.txt.asc", "release.asc", "", VerificationStatus::Success, kHashMatches,
         "Line 7 of SHASUMS256.txt.asc: SHA-256\n" + digestOf("b.iso") + "\nSHASUMS256.txt.asc is signed by:\n" +
             signer("release")},
        {b, "SHASUMS256-crlf.txt.asc", "release.asc", "", VerificationStatus::Success, kHashMatches,
         "Line 7 of SHASUMS256-crlf.txt.asc: SHA-256\n" + digestOf("b.iso") +
             "\nSHASUMS256-crlf.txt.asc is signed by:\n" + signer("release")},
        {b, "SHASUMS256-bare.txt.asc", "release.asc", "", VerificationStatus::Success, kHashMatches,
         "Line 7 of SHASUMS256-bare.txt.asc: SHA-256\n" + digestOf("b.iso") +
             "\nSHASUMS256-bare.txt.asc is signed by:\n" + signer("release")},
        // The list as its own signature is the cleartext one.
        {a, "SHASUMS256.txt.asc", "release.asc", "SHASUMS256.txt.asc", VerificationStatus::Success, kHashMatches,
         "Line 6 of SHASUMS256.txt.asc: SHA-256\n" + digestOf("a.iso") + "\nSHASUMS256.txt.asc is signed by:\n" +
             signer("release")},
        // Changed after signing, in another file's line: red, and no digest compared.
        {a, "SHA256SUMS-changed", "release.asc", "SHA256SUMS.gpg", VerificationStatus::ListSignatureInvalid,
         kListInvalid, checkedAgainst(signer("release")) + "\n" + kNothingCompared},
        {a, "SHA256SUMS-changed", "release.asc", "SHA256SUMS.asc", VerificationStatus::ListSignatureInvalid,
         kListInvalid, checkedAgainst(signer("release")) + "\n" + kNothingCompared},
        {a, "SHA256SUMS-changed", "minisign.pub", "SHA256SUMS.minisig", VerificationStatus::ListSignatureInvalid,
         kListInvalid, checkedAgainst(signer("minisign.pub")) + "\n" + kNothingCompared},
        {a, "SHA256SUMS-changed", "rsa.pem", "SHA256SUMS.rsa.sig", VerificationStatus::ListSignatureInvalid,
         kListInvalid, kNothingCompared},
        {a, "SHASUMS256-changed.txt.asc", "release.asc", "", VerificationStatus::ListSignatureInvalid, kListInvalid,
         checkedAgainst(signer("release")) + "\n" + kNothingCompared},
        // A signed list that contradicts itself.
        {a, "contradicts.txt.asc", "release.asc", "", VerificationStatus::ListContradicts,
         "contradicts.txt.asc contradicts itself: lines 4 and 5 give a.iso different SHA-256 digests.", ""},
        // The Signature tab's sentences for a signature that cannot be judged.
        {a, "SHA256SUMS", "other.asc", "SHA256SUMS.gpg", VerificationStatus::SignedByAnotherKey,
         "Signed by another key (fingerprint " + signer("release").substr(16, 50) +
             "). Choose that signer's public key.",
         "The chosen key file does not hold the key that made this signature."},
        {a, "SHA256SUMS", "revoked.asc", "SHA256SUMS.revoked.asc", VerificationStatus::KeyRevoked,
         "Signed by a revoked key: its owner has withdrawn it.",
         signer("revoked") + "\nLook for the publisher's current key and a signature made with it."},
        {a, "SHA256SUMS", "release.asc", "SHA256SUMS.damaged.gpg", VerificationStatus::SignatureDamaged,
         "Signature file is damaged: not a whole OpenPGP signature.",
         "It was cut short or changed on the way: download the signature file again."},
        {a, "SHA256SUMS", kSecretKeys + "minisign.key", "SHA256SUMS.minisig", VerificationStatus::SecretKeyGiven,
         "Key file holds a secret key, which is never to be shared. Choose the public key.",
         "A signature is checked with the signer's public key alone; the secret key is only for signing."},
        {a, "SHA256SUMS", "SHA256SUMS.minisig", "minisign.pub", VerificationStatus::KeyAndSignatureSwapped,
         "Key and signature are swapped.",
         "The key file holds a signature and the signature file a key: exchange the two."},
        {a, "SHA256SUMS", "minisign.pub", "SHA256SUMS.gpg", VerificationStatus::KindsDiffer,
         "Key and signature are of different kinds. Choose a public key of the signature's kind.",
         "OpenPGP, minisign, signify and raw signatures each need a public key of their own kind."},
        {a, "SHASUMS256.txt.asc", "minisign.pub", "", VerificationStatus::KindsDiffer,
         "Key and signature are of different kinds. Choose a public key of the signature's kind.",
         "OpenPGP, minisign, signify and raw signatures each need a public key of their own kind."},
        // What is named, and what is missing.
        {a, "SHA256SUMS", "", "", VerificationStatus::Success, kHashMatches,
         lineA + "The signature of SHA256SUMS was not checked: no public key was named for it."},
        {b, "SHASUMS256.txt.asc", "", "", VerificationStatus::Success, kHashMatches,
         "Line 7 of SHASUMS256.txt.asc: SHA-256\n" + digestOf("b.iso") +
             "\nThe signature of SHASUMS256.txt.asc was not checked: no public key was named for it."},
        {a, "SHA256SUMS", "release.asc", "", VerificationStatus::FileError, "Failed to read signature file.",
         "No signature file named for SHA256SUMS: SHA256SUMS.gpg lies beside it, choose it."},
        {a, "SHA256SUMS", "", "SHA256SUMS.gpg", VerificationStatus::FileError, "Failed to open public key file.",
         "No public key file named: choose the signer's public key."},
        {a, "SHA256SUMS", "release.asc", "SHA256SUMS", VerificationStatus::SameFile,
         "Checksum list and signature are the same file.",
         "Choose the list's signature as the signature: the list's name with .gpg, .asc, .sig, .sign or .minisig."},
        {a, "SHASUMS256.txt.asc", "release.asc", "SHA256SUMS.gpg", VerificationStatus::ListCarriesSignature,
         "Checksum list carries its own signature.",
         "It is cleartext-signed: leave the list's signature field empty, and the key checks the signature inside "
         "it."},
        {a, tooLarge, "release.asc", "", VerificationStatus::FileError, "Checksum list too large: over 16 MiB.",
         tooLarge + ": Larger than 16.0 MiB"},
    };
    const auto inFixtures = [](const std::string& name) {
        return name.empty() || name.find('/') != std::string::npos ? name : kSigned + name;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list + " with " + c.key + " and " + c.signature + " for " + c.data);
        bool opened = false;
        const VerificationOutput out =
            checkList(c.data, inFixtures(c.list), inFixtures(c.key), inFixtures(c.signature), opened);
        EXPECT_EQ(out.status, c.status) << out.message;
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(out.detail, c.detail);
        const bool compared = c.status == VerificationStatus::Success || c.status == VerificationStatus::HashMismatch;
        EXPECT_EQ(opened, compared) << "the file is read only to be compared";
    }
}

// The line the window shows before a check: the one verifyList takes, found
// without the signature checked and without the file read.
TEST(VerifySignedList, TheLineShownBeforeACheckIsTheOneTaken) {
    const struct {
        const char* data;
        const char* list;
        VerificationStatus status;
        std::string message, detail;
    } cases[] = {
        {"a.iso", "SHA256SUMS", VerificationStatus::Success, "Line 1 of SHA256SUMS: SHA-256", digestOf("a.iso")},
        {"b.iso", "SHASUMS256.txt.asc", VerificationStatus::Success, "Line 7 of SHASUMS256.txt.asc: SHA-256",
         digestOf("b.iso")},
        // Changed after signing: the line is shown; Verify Hash says the rest.
        {"a.iso", "SHA256SUMS-changed", VerificationStatus::Success, "Line 1 of SHA256SUMS-changed: SHA-256",
         digestOf("a.iso")},
        {"a.iso", "InRelease", VerificationStatus::ListHasNoLine, "InRelease has no line for a.iso.", ""},
        {"a.iso", "missing", VerificationStatus::FileError, "Failed to read checksum list.",
         kSigned + "missing: No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " for " + c.data);
        bool opened = false;
        gDataPath = kSigned + c.data;
        gDataLooks = 0;
        platform::TestSeam::setLookedHook(countDataLooks);
        const VerificationOutput out = Verifier::findListLine(kSigned + c.data, kSigned + c.list);
        platform::TestSeam::setLookedHook(nullptr);
        opened = gDataLooks > 0;
        EXPECT_EQ(out.status, c.status) << out.message;
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(out.detail, c.detail);
        EXPECT_FALSE(opened);
    }
}

// A cleartext-signed file as the file to check, with no signature or itself
// as the signature (Debian's InRelease): checked on its own. Any other file
// keeps the sentences for a missing signature and for the same file twice,
// and a cleartext-signed file given as another file's signature is said to be
// one.
TEST(VerifySignedList, ACleartextSignedFileIsCheckedOnItsOwn) {
    const std::string inRelease = kSigned + "InRelease";
    const struct {
        std::string data, signature, key;
        VerificationStatus status;
        std::string message, detail;
    } cases[] = {
        {inRelease, "", "release.asc", VerificationStatus::Success, "Signature valid. File is authentic.",
         signer("release")},
        {inRelease, inRelease, "release.asc", VerificationStatus::Success, "Signature valid. File is authentic.",
         signer("release")},
        {kSigned + "InRelease-changed", "", "release.asc", VerificationStatus::SignatureInvalid,
         "Signature invalid. File may have been tampered with.", checkedAgainst(signer("release"))},
        {inRelease, "", "other.asc", VerificationStatus::SignedByAnotherKey,
         "Signed by another key (fingerprint " + signer("release").substr(16, 50) +
             "). Choose that signer's public key.",
         "The chosen key file does not hold the key that made this signature."},
        {inRelease, "", "rsa.pem", VerificationStatus::KindsDiffer,
         "Key and signature are of different kinds. Choose a public key of the signature's kind.",
         "OpenPGP, minisign, signify and raw signatures each need a public key of their own kind."},
        {inRelease, "", "", VerificationStatus::FileError, "Failed to open public key file.",
         "No public key file named: choose the signer's public key."},
        {kSigned + "SHA256SUMS", "", "release.asc", VerificationStatus::FileError, "Failed to read signature file.",
         "No signature file named: choose the signature that came with the file."},
        {kSigned + "SHA256SUMS", kSigned + "SHA256SUMS", "release.asc", VerificationStatus::SameFile,
         "File and signature are the same file.",
         "Choose the file that was signed as the file to check, and its signature as the signature file."},
        {kSigned + "SHA256SUMS", inRelease, "release.asc", VerificationStatus::ClearSignedGiven,
         "Signature file is a cleartext-signed message, not a detached signature.",
         "It carries its own signature: choose it as the file to check with no signature file, or as a checksum "
         "list on the Hash tab."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data + " with " + c.signature + " and " + c.key);
        const VerificationOutput out =
            Verifier::verifySignature(c.data, c.signature, c.key.empty() ? "" : kSigned + c.key);
        EXPECT_EQ(out.status, c.status) << out.message;
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(out.detail, c.detail);
    }
}

// The verification engine: digests against published vectors and one-shot
// OpenSSL digests, every failure sentence with its status, and signatures
// made here with keys generated for this run.

#include "owned.h"
#include "open_descriptors.h"
#include "skip.h"
#include "temp_dir.h"
#include "digests.h"
#include "hash_text.h"
#include "verifier.h"
#include "verifier_seam.h"
#include "file_map_seam.h"
#include "minisign_files.h"
#ifndef _WIN32
#include "scoped_env.h"
#endif

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <linux/capability.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "waiting_fifo_writer.h"
#else
// Lean: the full header brings wincrypt.h, whose X509_NAME macro clashes
// with OpenSSL's type of that name.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

const char* const kHashMatches = "Hash matches. File integrity verified.";
const char* const kHashMismatch = "Hash mismatch. File may have been modified.";
const char* const kReadFailed = "Failed to read file.";
const char* const kTooLarge = "File too large.";
const char* const kSignatureReadFailed = "Failed to read signature file.";
const char* const kKeyOpenFailed = "Failed to open public key file.";
const char* const kKeyLoadFailed = "Failed to load public key.";
const char* const kSignatureValid = "Signature valid. File is authentic.";
const char* const kSignatureInvalid = "Signature invalid. File may have been tampered with.";
const char* const kVerifyError = "Error during signature verification.";
// Whole digests for the checks that are about the file: the engine opens a
// file only when there is a digest to compare with it.
const std::string kSomeSha256(64, '0');
const std::string kSomeSha512(128, '0');
const char* const kFileChanged = "File changed while it was being checked.";

constexpr uint64_t kHashLimit = 64424509440ULL;
constexpr uint64_t kSignedDataLimit = 10737418240ULL;
constexpr size_t kMiB = 1048576;

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};

// Deterministic bytes that cover every value, so that piece boundaries and
// byte order both matter to the digest.
std::string patterned(size_t size, uint32_t seed = 1) {
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

std::string hexOf(const unsigned char* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string oneShotDigest(const std::string& bytes, const char* name) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), value, &length, EVP_get_digestbyname(name), nullptr), 1);
    return hexOf(value, length);
}

// A file of the given size whose content is a hole: no disk space, and any
// read of it would take minutes at these sizes.
std::string sparseFile(const TempDir& dir, const std::string& name, uint64_t size) {
    const std::string path = dir.file(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    return path;
}

// Every call must leave OpenSSL's error queue empty for its caller.
void expectOutcome(const VerificationOutput& out, VerificationStatus status, const char* message) {
    EXPECT_EQ(out.status, status) << out.message;
    EXPECT_EQ(out.message, message);
    EXPECT_EQ(ERR_peek_error(), 0UL);
    ERR_clear_error();
}

// ---------------------------------------------------------------------------
// Digests

struct Vector {
    const char* algorithm;
    std::string input;
    const char* digest;
};

TEST(ComputeHash, PublishedVectors) {
    const std::string million(1000000, 'a');
    const Vector vectors[] = {
        {"MD5", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"MD5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"MD5", million, "7707d6ae4e027c70eea2a935c2296f21"},
        {"SHA1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"SHA1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"SHA1", million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"SHA256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"SHA256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"SHA256", million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"SHA512", "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"SHA512", "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"SHA512", million,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
         "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    TempDir dir;
    for (const Vector& v : vectors) {
        const std::string path = dir.write("input", v.input);
        EXPECT_EQ(Verifier::computeHash(path, v.algorithm), v.digest) << v.algorithm << " of " << v.input.size();
        expectOutcome(Verifier::verifyHash(path, v.digest, v.algorithm), VerificationStatus::Success, kHashMatches);
    }
}

TEST(ComputeHash, PieceBoundariesMatchOneShotDigest) {
    TempDir dir;
    for (size_t size : {kMiB - 1, kMiB, kMiB + 1, 2 * kMiB}) {
        const std::string content = patterned(size, static_cast<uint32_t>(size));
        const std::string path = dir.write("data", content);
        for (const char* algorithm : {"MD5", "SHA1", "SHA256", "SHA512"}) {
            EXPECT_EQ(Verifier::computeHash(path, algorithm), oneShotDigest(content, algorithm))
                << algorithm << " over " << size << " bytes";
        }
    }
}

int gLooks = 0;
void countLook(const std::string&) { ++gLooks; }

// Text as people paste it. Only a whole digest of the algorithm in use is
// compared, letter case aside, and the computed digest comes back with the
// verdict; any other text is told what is wrong with it, and no file is
// opened for it.
TEST(VerifyHash, OnlyAWholeDigestIsComparedAndNoFileIsOpenedForOtherText) {
    TempDir dir;
    const std::string path = dir.write("abc.txt", "abc");
    const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string sha512 =
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
        "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
    std::string upper = digest, mixed = digest, separated, changed = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[i])));
    for (size_t i = 0; i < digest.size(); i += 2) separated += (i ? ":" : "") + digest.substr(i, 2);
    changed[63] = '0';
    const std::string longPath = "/srv/" + std::string(4000, 'p') + "/abc.txt";
    struct Case {
        std::string expected;
        const char* algorithm;
        VerificationStatus status;
        const char* message;
    };
    const Case cases[] = {
        {digest, "SHA256", VerificationStatus::Success, kHashMatches},
        {upper, "SHA256", VerificationStatus::Success, kHashMatches},
        {mixed, "SHA256", VerificationStatus::Success, kHashMatches},
        {digest + " ", "SHA256", VerificationStatus::Success, kHashMatches},
        {" \t" + digest + "\r\n", "SHA256", VerificationStatus::Success, kHashMatches},
        {digest + "  abc.txt\n", "SHA256", VerificationStatus::Success, kHashMatches},
        {upper + " *other.txt", "SHA256", VerificationStatus::Success, kHashMatches},
        {digest + "  " + longPath, "SHA256", VerificationStatus::Success, kHashMatches},
        {"SHA256 (abc.txt) = " + digest, "SHA256", VerificationStatus::Success, kHashMatches},
        {"SHA2-256(abc.txt)= " + digest, "SHA256", VerificationStatus::Success, kHashMatches},
        {sha512 + "\n", "SHA512", VerificationStatus::Success, kHashMatches},  // 129 bytes
        {changed, "SHA256", VerificationStatus::HashMismatch, kHashMismatch},
        {changed + "  abc.txt", "SHA256", VerificationStatus::HashMismatch, kHashMismatch},
        {"", "SHA256", VerificationStatus::HashTextInvalid, "Enter the expected hash first."},
        {" \n", "SHA256", VerificationStatus::HashTextInvalid, "Enter the expected hash first."},
        {"0x" + digest, "SHA256", VerificationStatus::HashTextInvalid, "Hash must be hexadecimal"},
        {separated, "SHA256", VerificationStatus::HashTextInvalid, "Hash must be hexadecimal"},
        {digest.substr(0, 32) + " " + digest.substr(32), "SHA256", VerificationStatus::HashTextInvalid,
         "Hash must be hexadecimal"},
        {digest.substr(0, 63), "SHA256", VerificationStatus::HashTextInvalid, "Unknown hash length"},
        {"SHA3-256 (abc.txt) = " + digest, "SHA256", VerificationStatus::HashTextInvalid, "Unknown hash algorithm"},
        // A digest of another algorithm's length, or a line of another
        // algorithm, while the algorithm was chosen by hand.
        {sha512, "SHA1", VerificationStatus::HashTextInvalid, "Length does not match selected algorithm"},
        {digest.substr(0, 40), "SHA256", VerificationStatus::HashTextInvalid,
         "Length does not match selected algorithm"},
        {"SHA256 (abc.txt) = " + digest, "SHA512", VerificationStatus::HashTextInvalid,
         "Length does not match selected algorithm"},
    };
    platform::TestSeam::setLookedHook(countLook);
    for (const Case& c : cases) {
        SCOPED_TRACE("expected \"" + c.expected.substr(0, 100) + "\" with " + c.algorithm);
        gLooks = 0;
        const VerificationOutput out = Verifier::verifyHash(path, c.expected, c.algorithm);
        expectOutcome(out, c.status, c.message);
        if (c.status == VerificationStatus::HashTextInvalid) {
            EXPECT_EQ(gLooks, 0) << "a file was opened for text that is no digest";
            // What to do about the text stands under it, never a digest.
            EXPECT_EQ(out.detail, hashTextNextStep(readPastedDigest(c.expected), digestNamed(c.algorithm) - kDigests));
        } else {
            EXPECT_EQ(gLooks, 1);
            EXPECT_EQ(out.detail, std::string(c.algorithm) == "SHA512" ? sha512 : digest);
        }
    }
    platform::TestSeam::setLookedHook(nullptr);
}

TEST(VerifyHash, EveryFailureIsFileError) {
    TempDir dir;
    const std::string data = dir.write("data", "abc");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
#endif
    const std::string emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    struct Case {
        std::string path;
        const char* algorithm;
    };
    const Case cases[] = {
        {dir.path(), "SHA256"},
        {dir.file("missing"), "SHA256"},
        {data, "SHA4"},
        {data, ""},
        // Named by OpenSSL, but not supplied by its default provider: the
        // failed set-up must not leave its errors behind.
        {data, "MD4"},
    // Linux-only cases: Windows has neither FIFOs nor /proc/self/mem.
#ifndef _WIN32
        {dir.file("fifo"), "SHA256"},  // would block if it were opened
        // Regular, size 0, and its first read fails: never the empty digest.
        {"/proc/self/mem", "SHA256"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " with " + c.algorithm);
#ifndef _WIN32
        const size_t descriptors = openDescriptors();
#endif
        EXPECT_EQ(Verifier::computeHash(c.path, c.algorithm), "");
        EXPECT_EQ(ERR_peek_error(), 0UL);
        expectOutcome(Verifier::verifyHash(c.path, emptyDigest, c.algorithm), VerificationStatus::FileError, kReadFailed);
#ifndef _WIN32
        EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor was left open";
#endif
    }
}

// Nothing chosen yet is no file that failed to read: the person is told to
// choose one, before anything about the digest text or the signature.
TEST(VerifyHash, NothingChosenAsksForAFileFirst) {
    TempDir dir;
    const std::string signature = dir.write("data.sig", "x"), key = dir.write("key.pem", "y");
    const VerificationOutput outs[] = {
        Verifier::verifyHash("", kSomeSha256, "SHA256"),
        Verifier::verifyHash("", "", "SHA256"),
        Verifier::verifySignature("", signature, key),
        Verifier::verifySignature("", "", ""),
    };
    for (const VerificationOutput& out : outs) {
        expectOutcome(out, VerificationStatus::NoFileChosen, "No file selected.");
        EXPECT_EQ(out.detail, "Choose a file first.");
    }
}

// A checksum line names the file it is for. Another file's line whose digest
// differs says nothing about this file: no verdict, and the line's file
// named. One whose digest matches is a renamed copy: green.
TEST(VerifyHash, LineForAnotherFileIsNoVerdictUnlessItMatches) {
    TempDir dir;
    const std::string path = dir.write("abc.txt", "abc");
    const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string wrong(64, '0');
    struct Case {
        std::string line;
        VerificationStatus status;
        std::string message, detail;
    };
    const Case cases[] = {
        {wrong + "  abc.txt", VerificationStatus::HashMismatch, kHashMismatch, digest},
        {wrong + "  downloads/abc.txt", VerificationStatus::HashMismatch, kHashMismatch, digest},
        {wrong + "  other.iso", VerificationStatus::LineForAnotherFile,
         "This line is for other.iso, not for the selected file.",
         "The selected file's digest is not this line's either: choose other.iso, or paste the selected file's own "
         "line."},
        {"SHA256 (isos/other.iso) = " + wrong, VerificationStatus::LineForAnotherFile,
         "This line is for other.iso, not for the selected file.",
         "The selected file's digest is not this line's either: choose other.iso, or paste the selected file's own "
         "line."},
        {digest + "  other.iso", VerificationStatus::Success, kHashMatches, digest},
        {wrong, VerificationStatus::HashMismatch, kHashMismatch, digest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const VerificationOutput out = Verifier::verifyHash(path, c.line, "SHA256");
        expectOutcome(out, c.status, c.message.c_str());
        EXPECT_EQ(out.detail, c.detail);
    }
}

// Text that cannot be compared says, under its sentence, what to do.
TEST(VerifyHash, TextThatIsNoDigestSaysWhatToDo) {
    TempDir dir;
    const std::string path = dir.write("abc", "abc");
    const struct {
        std::string text;
        const char* algorithm;
        const char* message;
        const char* detail;
    } cases[] = {
        {"  ", "SHA256", "Enter the expected hash first.",
         "Paste the digest the publisher gives beside the download, then verify."},
        {std::string(63, 'g'), "SHA256", "Hash must be hexadecimal",
         "A digest has only the digits 0-9 and the letters a-f: check what was pasted."},
        {std::string(63, 'a'), "SHA256", "Unknown hash length",
         "Digests have 32, 40, 64 or 128 digits (MD5, SHA-1, SHA-256, SHA-512): check what was pasted."},
        {std::string(40, 'a'), "SHA256", "Length does not match selected algorithm",
         "Tick the algorithm of the digest's length, or edit the text to have it recognised again."},
        {"SHA3-256 (abc) = " + std::string(64, 'a'), "SHA256", "Unknown hash algorithm",
         "Only MD5, SHA-1, SHA-256 and SHA-512 can be checked: look for a line of one of those."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const VerificationOutput out = Verifier::verifyHash(path, c.text, c.algorithm);
        expectOutcome(out, VerificationStatus::HashTextInvalid, c.message);
        EXPECT_EQ(out.detail, c.detail);
    }
}

// A file that cannot be read is named as given, with the system's reason; a
// digest has nothing to show, and qv-verify's hash says the same.
TEST(VerifyHash, ReadFailureNamesThePathAndTheReason) {
    TempDir dir;
    struct Case {
        std::string path, reason;
    };
    std::vector<Case> cases = {
        {dir.file("missing.iso"), "No such file"},
        {dir.path(), "Is a folder"},
    };
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    cases.push_back({dir.file("fifo"), "Not a regular file"});
    // Regular, and its first read fails: the system's own words.
    cases.push_back({"/proc/self/mem", "Input/output error"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const VerificationOutput out = Verifier::verifyHash(c.path, kSomeSha256, "SHA256");
        expectOutcome(out, VerificationStatus::FileError, kReadFailed);
        EXPECT_EQ(out.detail, c.path + ": " + c.reason);
        std::string why;
        EXPECT_EQ(Verifier::computeHash(c.path, "SHA256", nullptr, &why), "");
        EXPECT_EQ(why, c.path + ": " + c.reason);
    }
}

#ifndef _WIN32
int failWithPermissionDenied(intptr_t) { return EACCES; }

// Tests run as root, which no permission stops: the refusal is given to the
// read itself.
TEST(VerifyHash, RefusedReadSaysPermissionDenied) {
    TempDir dir;
    const std::string path = dir.write("locked.iso", "abc");
    platform::TestSeam::setReadHook(failWithPermissionDenied);
    const VerificationOutput out = Verifier::verifyHash(path, kSomeSha256, "SHA256");
    platform::TestSeam::setReadHook(nullptr);
    expectOutcome(out, VerificationStatus::FileError, kReadFailed);
    EXPECT_EQ(out.detail, path + ": Permission denied");
}
#endif

TEST(ComputeHash, OneByteOverSixtyGiBIsRefusedBeforeAnyRead) {
    TempDir dir;
    // Reading 60 GiB of hole would take minutes; the refusal takes none.
    const std::string path = sparseFile(dir, "huge", kHashLimit + 1);
    EXPECT_EQ(Verifier::computeHash(path, "SHA256"), "");
    expectOutcome(Verifier::verifyHash(path, kSomeSha256, "SHA256"), VerificationStatus::FileError, kReadFailed);
}

int gReachedRead = 0;
void shrinkToAbcBeforeRead(Verifier::TestSeam::Point point, const std::string& path) {
    if (point != Verifier::TestSeam::Point::BeforeRead) return;
    ++gReachedRead;
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
}

// The limit is checked on the size, before reading: the seam then cuts the
// accepted file down so that its digest takes no time.
TEST(ComputeHash, SixtyGiBLimitIsInclusive) {
    TempDir dir;
    const struct {
        uint64_t size;
        std::string digest;
    } cases[] = {
        {kHashLimit, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {kHashLimit + 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        gReachedRead = 0;
        Verifier::TestSeam::setHook(shrinkToAbcBeforeRead);
        EXPECT_EQ(Verifier::computeHash(sparseFile(dir, "limit", c.size), "SHA256"), c.digest);
        Verifier::TestSeam::setHook(nullptr);
        EXPECT_EQ(gReachedRead, c.digest.empty() ? 0 : 1);
    }
}

// Digests 60 GiB: minutes. Run with --gtest_also_run_disabled_tests.
TEST(ComputeHash, DISABLED_ExactlySixtyGiBIsDigested) {
    TempDir dir;
    EXPECT_EQ(Verifier::computeHash(sparseFile(dir, "limit", kHashLimit), "MD5").size(), 32u);
}

TEST(ToLower, OnlyAsciiLettersChange) {
    EXPECT_EQ(toLower("AbC-XYZ_09 az@[`{"), "abc-xyz_09 az@[`{");
    const std::string high = "\xC3\x84\xFF\x80Q";
    EXPECT_EQ(toLower(high), "\xC3\x84\xFF\x80q");
    EXPECT_EQ(toLower(std::string("A\0B", 3)), std::string("a\0b", 3));
}

// ---------------------------------------------------------------------------
// Signatures

Pkey generateKey(const char* type) {
    Pkey key;
    if (std::strcmp(type, "RSA") == 0) {
        key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)));
    } else if (std::strcmp(type, "EC") == 0) {
        key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    } else {
        key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, type));
    }
    EXPECT_TRUE(key) << type;
    return key;
}

// The key type's default digest, as the engine uses it (none for EdDSA).
std::string sign(EVP_PKEY* key, const std::string& data) {
    MdCtx ctx(EVP_MD_CTX_new());
    size_t length = 0;
    EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key), 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    EXPECT_EQ(EVP_DigestSign(ctx.get(), nullptr, &length, bytes, data.size()), 1);
    std::string signature(length, '\0');
    EXPECT_EQ(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&signature[0]), &length, bytes, data.size()),
              1);
    signature.resize(length);
    return signature;
}

std::string writePem(const std::string& path, EVP_PKEY* key, bool publicPart) {
    Bio bio(BIO_new_file(path.c_str(), "w"));
    EXPECT_TRUE(bio);
    if (publicPart) {
        EXPECT_EQ(PEM_write_bio_PUBKEY(bio.get(), key), 1);
    } else {
        EXPECT_EQ(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr), 1);
    }
    return path;
}

std::string writeCertificate(const std::string& path, EVP_PKEY* key) {
    std::unique_ptr<X509, X509Free> cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("quorvanta"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    EXPECT_GT(X509_sign(cert.get(), key, EVP_sha256()), 0);
    Bio bio(BIO_new_file(path.c_str(), "w"));
    EXPECT_EQ(PEM_write_bio_X509(bio.get(), cert.get()), 1);
    return path;
}

class Signatures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* type : {"RSA", "EC", "ED25519", "ED448"}) keys().push_back({type, generateKey(type)});
        otherRsa() = generateKey("RSA");
        otherEd25519() = generateKey("ED25519");
    }
    static void TearDownTestSuite() {
        keys().clear();
        otherRsa().reset();
        otherEd25519().reset();
    }

    struct NamedKey {
        std::string type;
        Pkey key;
    };
    static std::vector<NamedKey>& keys() {
        static std::vector<NamedKey> k;
        return k;
    }
    static Pkey& otherRsa() {
        static Pkey k;
        return k;
    }
    static Pkey& otherEd25519() {
        static Pkey k;
        return k;
    }
    static EVP_PKEY* key(const std::string& type) {
        for (NamedKey& k : keys()) {
            if (k.type == type) return k.key.get();
        }
        return nullptr;
    }

    // Data, signature and public key files for one signed message.
    struct Signed {
        std::string data, signature, publicKey;
    };
    Signed signedFiles(const std::string& type, const std::string& content, const std::string& prefix = "") {
        Signed s;
        s.data = dir.write(prefix + "data", content);
        s.signature = dir.write(prefix + "data.sig", sign(key(type), content));
        s.publicKey = writePem(dir.file(prefix + "public.pem"), key(type), true);
        return s;
    }

    void TearDown() override {
        Verifier::TestSeam::setHook(nullptr);
        Verifier::TestSeam::restoreReadLimits();
    }

    TempDir dir;
};

TEST_F(Signatures, ValidSignaturesVerifyAndOneChangedByteDoesNot) {
    for (const char* type : {"RSA", "EC", "ED25519", "ED448"}) {
        for (size_t size : {size_t(0), size_t(1), kMiB, kMiB + 1}) {
            SCOPED_TRACE(std::string(type) + " over " + std::to_string(size) + " bytes");
            std::string content = patterned(size, 7);
            const Signed s = signedFiles(type, content);
            expectOutcome(Verifier::verifySignature(s.data, s.signature, s.publicKey), VerificationStatus::Success,
                          kSignatureValid);
            if (size == 0) continue;
            content[size / 2] = static_cast<char>(content[size / 2] ^ 0x01);
            dir.write("data", content);
            expectOutcome(Verifier::verifySignature(s.data, s.signature, s.publicKey),
                          VerificationStatus::SignatureInvalid, kSignatureInvalid);
        }
    }
}

TEST_F(Signatures, ChangedSignatureOrWrongKeyIsInvalid) {
    for (const char* type : {"RSA", "ED25519"}) {
        SCOPED_TRACE(type);
        const Signed s = signedFiles(type, "signed text");
        std::string signature = sign(key(type), "signed text");
        signature[signature.size() / 2] = static_cast<char>(signature[signature.size() / 2] ^ 0x40);
        expectOutcome(Verifier::verifySignature(s.data, dir.write("changed.sig", signature), s.publicKey),
                      VerificationStatus::SignatureInvalid, kSignatureInvalid);

        EVP_PKEY* other = std::string(type) == "RSA" ? otherRsa().get() : otherEd25519().get();
        const std::string otherPem = writePem(dir.file("other.pem"), other, true);
        expectOutcome(Verifier::verifySignature(s.data, s.signature, otherPem), VerificationStatus::SignatureInvalid,
                      kSignatureInvalid);
    }
}

TEST_F(Signatures, KeyFileThatHoldsNoPublicKey) {
    const Signed s = signedFiles("EC", "payload");
    const std::string certificate = writeCertificate(dir.file("cert.pem"), key("EC"));
    struct Case {
        const char* what;
        std::string signature, publicKey;
        VerificationStatus status;
        const char* message;
    };
    const Case cases[] = {
        {"signature and key swapped", s.publicKey, s.signature, VerificationStatus::CryptoError, kKeyLoadFailed},
        {"certificate", s.signature, certificate, VerificationStatus::CryptoError, kKeyLoadFailed},
        {"random text", s.signature, dir.write("random.pem", patterned(300, 3)), VerificationStatus::CryptoError,
         kKeyLoadFailed},
        {"empty key file", s.signature, dir.write("empty.pem", ""), VerificationStatus::CryptoError, kKeyLoadFailed},
        {"empty key path", s.signature, "", VerificationStatus::FileError, kKeyOpenFailed},
        {"missing key", s.signature, dir.file("missing.pem"), VerificationStatus::FileError, kKeyOpenFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectOutcome(Verifier::verifySignature(s.data, c.signature, c.publicKey), c.status, c.message);
    }
}

TEST_F(Signatures, FilesAreTestedInOrder) {
    const Signed s = signedFiles("RSA", "ordered");
    const std::string missing = dir.file("missing");
    const std::string bigSignature = sparseFile(dir, "big.sig", kMiB + 1);
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
#endif
    struct Case {
        const char* what;
        std::string data, signature, publicKey;
        VerificationStatus status;
        const char* message;
    };
    const Case cases[] = {
        {"all three missing", missing, missing, missing, VerificationStatus::FileError, kReadFailed},
        {"data is a folder", dir.path(), s.signature, s.publicKey, VerificationStatus::FileError, kReadFailed},
        {"signature and key missing", s.data, missing, missing, VerificationStatus::FileError, kSignatureReadFailed},
        {"empty signature path", s.data, "", s.publicKey, VerificationStatus::FileError, kSignatureReadFailed},
        {"signature is a folder", s.data, dir.path(), s.publicKey, VerificationStatus::FileError, kSignatureReadFailed},
        // Signatures are small by nature; a larger file is never held in memory.
        {"signature over 1 MiB", s.data, bigSignature, missing, VerificationStatus::FileError, kSignatureReadFailed},
        {"key missing", s.data, s.signature, missing, VerificationStatus::FileError, kKeyOpenFailed},
        {"key is a folder", s.data, s.signature, dir.path(), VerificationStatus::FileError, kKeyOpenFailed},
        // Public keys are a few KB: a larger file is refused before it is parsed.
        {"key over 1 MiB", s.data, s.signature, sparseFile(dir, "big.pem", kMiB + 1), VerificationStatus::FileError,
         kKeyOpenFailed},
        {"key of exactly 1 MiB", s.data, s.signature, sparseFile(dir, "mib.pem", kMiB), VerificationStatus::CryptoError,
         kKeyLoadFailed},
#ifndef _WIN32
        // Each would block if it were opened as it stands.
        {"data is a FIFO", dir.file("fifo"), s.signature, s.publicKey, VerificationStatus::FileError, kReadFailed},
        {"signature is a FIFO", s.data, dir.file("fifo"), s.publicKey, VerificationStatus::FileError,
         kSignatureReadFailed},
        {"key is a FIFO", s.data, s.signature, dir.file("fifo"), VerificationStatus::FileError, kKeyOpenFailed},
#endif
        {"empty signature", s.data, dir.write("empty.sig", ""), s.publicKey, VerificationStatus::SignatureInvalid,
         kSignatureInvalid},
        {"signature of exactly 1 MiB", s.data, sparseFile(dir, "mib.sig", kMiB), s.publicKey,
         VerificationStatus::SignatureInvalid, kSignatureInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#ifndef _WIN32
        const size_t descriptors = openDescriptors();
#endif
        expectOutcome(Verifier::verifySignature(c.data, c.signature, c.publicKey), c.status, c.message);
#ifndef _WIN32
        EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor was left open";
#endif
    }
}

// Each file that cannot be read is named as typed, with why, under the
// sentence of its role.
TEST_F(Signatures, UnreadableFilesAreNamedWithTheReason) {
    const Signed s = signedFiles("RSA", "named");
    const std::string missing = dir.file("missing");
    const std::string bigKey = sparseFile(dir, "big.pem", kMiB + 1);
    struct Case {
        const char* what;
        std::string data, signature, publicKey;
        const char* message;
        std::string detail;
    };
    const Case cases[] = {
        {"data missing", missing, s.signature, s.publicKey, kReadFailed, missing + ": No such file"},
        {"data is a folder", dir.path(), s.signature, s.publicKey, kReadFailed, dir.path() + ": Is a folder"},
        {"signature missing", s.data, missing, s.publicKey, kSignatureReadFailed, missing + ": No such file"},
        {"signature path empty", s.data, " ", s.publicKey, kSignatureReadFailed,
         "No signature file named: choose the signature that came with the file."},
        {"key is a folder", s.data, s.signature, dir.path(), kKeyOpenFailed, dir.path() + ": Is a folder"},
        {"key over 1 MiB", s.data, s.signature, bigKey, kKeyOpenFailed, bigKey + ": Larger than 1.00 MiB"},
        {"key path empty", s.data, s.signature, "", kKeyOpenFailed,
         "No public key file named: choose the signer's public key."},
        // Named as given, without the whitespace around it.
        {"key typed with spaces", s.data, s.signature, "  " + missing + "\t", kKeyOpenFailed,
         missing + ": No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VerificationOutput out = Verifier::verifySignature(c.data, c.signature, c.publicKey);
        expectOutcome(out, VerificationStatus::FileError, c.message);
        EXPECT_EQ(out.detail, c.detail);
    }
}

#ifndef _WIN32
// The signature's and the key's paths are read as typed: whitespace around
// them goes, and a leading "~" is the home folder. A path that names
// something as it stands is read as it stands.
// (HOME is Linux's; Windows' profile folder is another variable.)
TEST_F(Signatures, TypedPathsAreReadAsAShellReadsThem) {
    const Signed s = signedFiles("ED25519", "typed");
    ScopedEnv home("HOME", dir.path());
    const std::string spaced = dir.write(" spaced.sig ", sign(key("ED25519"), "typed"));
    const struct {
        std::string signature, publicKey;
    } cases[] = {
        {" " + s.signature + "\n", "\t" + s.publicKey + " "},
        {"~/data.sig", "~/public.pem"},
        {"  ~/data.sig", "~/public.pem  "},
        {spaced, s.publicKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.signature + "] [" + c.publicKey + "]");
        expectOutcome(Verifier::verifySignature(s.data, c.signature, c.publicKey), VerificationStatus::Success,
                      kSignatureValid);
    }
    const VerificationOutput out = Verifier::verifySignature(s.data, "~/missing.sig", s.publicKey);
    expectOutcome(out, VerificationStatus::FileError, kSignatureReadFailed);
    EXPECT_EQ(out.detail, "~/missing.sig: No such file");
}
#endif

// The file to check given again as its own signature (dropped onto the
// window and typed into the field, say) is a slip, not a forgery: no
// verdict, whatever names lead to it. A copy is another file.
TEST_F(Signatures, FileGivenAsItsOwnSignatureGetsNoVerdict) {
    const Signed s = signedFiles("RSA", "signed and dropped");
    std::vector<std::string> sameFile = {s.data, dir.path() + "/./data"};
#ifndef _WIN32
    ASSERT_EQ(::link(s.data.c_str(), dir.file("hard link").c_str()), 0);
    sameFile.push_back(dir.file("hard link"));
#endif
    for (const std::string& signature : sameFile) {
        SCOPED_TRACE(signature);
        const VerificationOutput out = Verifier::verifySignature(s.data, signature, s.publicKey);
        expectOutcome(out, VerificationStatus::SameFile, "File and signature are the same file.");
        EXPECT_EQ(out.detail,
                  "Choose the file that was signed as the file to check, and its signature as the signature file.");
    }
    const std::string copy = dir.write("copy", "signed and dropped");
    expectOutcome(Verifier::verifySignature(s.data, copy, s.publicKey), VerificationStatus::SignatureInvalid,
                  kSignatureInvalid);
}

// A key where the signature belongs and a signature where the key belongs,
// of every kind that can be told from its content.
TEST_F(Signatures, KeyAndSignatureSwappedSaySo) {
    const std::string folder = QV_TESTS_DIR "/fixtures/known_answers/";
    const std::string data = folder + "data.txt";
    const Signed pem = signedFiles("RSA", "pem");
    const struct {
        const char* what;
        std::string signature, publicKey;
    } cases[] = {
        {"minisign", folder + "minisign/public.pub", folder + "minisign/data.sig"},
        {"OpenPGP", folder + "openpgp/ed25519.asc", folder + "openpgp/data-ed25519.sig"},
        {"PEM key in the signature's place", pem.publicKey, folder + "minisign/data.sig"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VerificationOutput out = Verifier::verifySignature(data, c.signature, c.publicKey);
        expectOutcome(out, VerificationStatus::KeyAndSignatureSwapped, "Key and signature are swapped.");
        EXPECT_EQ(out.detail, "The key file holds a signature and the signature file a key: exchange the two.");
        // Put right, the same two files verify.
        expectOutcome(Verifier::verifySignature(data, c.publicKey, c.signature),
                      std::string(c.what) == "PEM key in the signature's place" ? VerificationStatus::KindsDiffer
                                                                               : VerificationStatus::Success,
                      std::string(c.what) == "PEM key in the signature's place"
                          ? "Key and signature are of different kinds. Choose a public key of the signature's kind."
                          : kSignatureValid);
    }
}

// A secret key in the key field: said for every kind in one sentence, and
// nothing of it ever shown.
TEST_F(Signatures, SecretKeyIsNamedAndNeverShown) {
    const Signed s = signedFiles("ED25519", "secret");
    const std::string secrets = QV_TESTS_DIR "/fixtures/secret_keys/";
    Bio traditional(BIO_new_file(dir.file("traditional.pem").c_str(), "w"));
    ASSERT_EQ(PEM_write_bio_PrivateKey_traditional(traditional.get(), key("EC"), nullptr, nullptr, 0, nullptr, nullptr),
              1);
    traditional.reset();
    Bio encrypted(BIO_new_file(dir.file("encrypted.pem").c_str(), "w"));
    char passphrase[] = "passphrase";
    ASSERT_EQ(PEM_write_bio_PKCS8PrivateKey(encrypted.get(), key("RSA"), EVP_aes_256_cbc(), nullptr, 0, nullptr,
                                            passphrase),
              1);
    encrypted.reset();
    const std::string keys[] = {
        writePem(dir.file("pkcs8.pem"), key("ED25519"), false),  // BEGIN PRIVATE KEY
        dir.file("traditional.pem"),                             // BEGIN EC PRIVATE KEY
        dir.file("encrypted.pem"),                               // BEGIN ENCRYPTED PRIVATE KEY
        secrets + "minisign.key",                                // minisign -G -W
        secrets + "signify.sec",                                 // signify -G -n
    };
    for (const std::string& secret : keys) {
        SCOPED_TRACE(secret);
        const VerificationOutput out = Verifier::verifySignature(s.data, s.signature, secret);
        expectOutcome(out, VerificationStatus::SecretKeyGiven,
                      "Key file holds a secret key, which is never to be shared. Choose the public key.");
        EXPECT_EQ(out.detail,
                  "A signature is checked with the signer's public key alone; the secret key is only for signing.");
        // No run of eight characters of the key file's text in what is said.
        std::ifstream in(secret, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string said = out.message + out.detail;
        for (size_t i = 0; i + 8 <= text.size(); ++i) {
            const std::string piece = text.substr(i, 8);
            if (piece.find_first_of(" -\n:") != std::string::npos) continue;  // armor and comment words
            ASSERT_EQ(said.find(piece), std::string::npos) << "shows " << piece;
        }
    }
}

TEST_F(Signatures, OneByteOverTenGiBIsTooLargeBeforeAnyRead) {
    const Signed s = signedFiles("RSA", "");
    // Tested before the signature file: a missing one does not change the answer.
    const std::string huge = sparseFile(dir, "huge", kSignedDataLimit + 1);
    expectOutcome(Verifier::verifySignature(huge, dir.file("missing"), s.publicKey), VerificationStatus::FileError,
                  kTooLarge);
    expectOutcome(Verifier::verifySignature(huge, s.signature, s.publicKey), VerificationStatus::FileError, kTooLarge);
}

// Streams 10 GiB: about a minute. Run with --gtest_also_run_disabled_tests.
TEST_F(Signatures, DISABLED_ExactlyTenGiBIsVerified) {
    const std::string path = sparseFile(dir, "limit", kSignedDataLimit);
    MdCtx ctx(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key("EC")), 1);
    const std::string zeros(kMiB, '\0');
    for (uint64_t done = 0; done < kSignedDataLimit; done += kMiB) {
        ASSERT_EQ(EVP_DigestSignUpdate(ctx.get(), zeros.data(), zeros.size()), 1);
    }
    size_t length = 0;
    ASSERT_EQ(EVP_DigestSignFinal(ctx.get(), nullptr, &length), 1);
    std::string signature(length, '\0');
    ASSERT_EQ(EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char*>(&signature[0]), &length), 1);
    signature.resize(length);
    expectOutcome(Verifier::verifySignature(path, dir.write("limit.sig", signature),
                                            writePem(dir.file("public.pem"), key("EC"), true)),
                  VerificationStatus::Success, kSignatureValid);
}

// OpenSSL's third answer, an error, is no verdict against the file: an ECDSA
// signature must be DER, and text that is not cannot be judged.
TEST_F(Signatures, SignatureThatCannotBeDecodedIsCryptoError) {
    const Signed s = signedFiles("EC", "payload");
    const struct {
        const char* what;
        std::string signature;
        VerificationStatus status;
        const char* message;
    } cases[] = {
        {"not DER", "this is not a DER signature", VerificationStatus::CryptoError, kVerifyError},
        {"empty", "", VerificationStatus::CryptoError, kVerifyError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectOutcome(Verifier::verifySignature(s.data, dir.write("bad.sig", c.signature), s.publicKey), c.status,
                      c.message);
    }
}

TEST_F(Signatures, KeyThatCannotVerifyIsCryptoError) {
    Pkey agreementKey = generateKey("X25519");
    const std::string pem = writePem(dir.file("x25519.pem"), agreementKey.get(), true);
    for (const std::string& content : {std::string(), std::string("message")}) {
        SCOPED_TRACE(content.size());
        const Signed s = signedFiles("ED25519", content);
        expectOutcome(Verifier::verifySignature(s.data, s.signature, pem), VerificationStatus::CryptoError,
                      kVerifyError);
    }
}

// Each case signs the empty message: a data file that went unread would then
// pass as authentic.
// Left out of the Windows build: it needs /proc/self/mem, a regular file
// whose first read fails.
#ifndef _WIN32
TEST_F(Signatures, UnreadableDataIsFileErrorNotAVerdict) {
    for (const char* type : {"RSA", "ED25519"}) {
        SCOPED_TRACE(type);
        const Signed s = signedFiles(type, "");
        // Regular and empty by its size, but its first read fails.
        expectOutcome(Verifier::verifySignature("/proc/self/mem", s.signature, s.publicKey),
                      VerificationStatus::FileError, kReadFailed);
    }
}
#endif

// What happens to the data file's name between the checks and the reading.
enum class Swap { Removed, Fifo, DevZero };
Swap gSwap = Swap::Removed;
int gSwapped = 0;
void swapNameBeforeRead(Verifier::TestSeam::Point point, const std::string& path) {
    if (point != Verifier::TestSeam::Point::BeforeRead) return;
    ++gSwapped;
    ASSERT_EQ(::unlink(path.c_str()), 0);
#ifndef _WIN32
    if (gSwap == Swap::Fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    } else if (gSwap == Swap::DevZero) {
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
    }
#endif
}

// The file that was checked is the file that is read: a name swapped after
// the checks for nothing, a FIFO (which would block) or a link to /dev/zero
// (which would never end) changes nothing about the answer.
TEST_F(Signatures, NameSwappedAfterTheChecksIsNotRead) {
#ifdef _WIN32
    const Swap swaps[] = {Swap::Removed};  // no FIFOs, no /dev/zero
#else
    const Swap swaps[] = {Swap::Removed, Swap::Fifo, Swap::DevZero};
#endif
    for (const Swap swap : swaps) {
        for (const char* type : {"RSA", "ED25519"}) {
            SCOPED_TRACE(std::string(type) + " swap " + std::to_string(static_cast<int>(swap)));
            const Signed s = signedFiles(type, "the checked bytes");
            gSwap = swap;
            gSwapped = 0;
            Verifier::TestSeam::setHook(swapNameBeforeRead);
            expectOutcome(Verifier::verifySignature(s.data, s.signature, s.publicKey), VerificationStatus::Success,
                          kSignatureValid);
            EXPECT_EQ(gSwapped, 1);
            Verifier::TestSeam::setHook(nullptr);
            ::unlink(s.data.c_str());
        }
        SCOPED_TRACE("digest, swap " + std::to_string(static_cast<int>(swap)));
        const std::string data = dir.write("hashed", "abc");
        gSwap = swap;
        gSwapped = 0;
        Verifier::TestSeam::setHook(swapNameBeforeRead);
        EXPECT_EQ(Verifier::computeHash(data, "SHA256"),
                  "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        EXPECT_EQ(gSwapped, 1);
        Verifier::TestSeam::setHook(nullptr);
        ::unlink(data.c_str());
    }
}

// Counts every system read; past the bound each one fails, so that a check
// that went on to read a grown file of 10 GiB ends at once and is caught by
// the count instead of running for minutes.
int gReads = 0;
constexpr int kReadsBound = 64;
int countReads(intptr_t) {
    ++gReads;
#ifdef _WIN32
    return gReads > kReadsBound ? ERROR_READ_FAULT : 0;
#else
    return gReads > kReadsBound ? EIO : 0;
#endif
}

uint64_t gGrowTo = 0;
void growBeforeRead(Verifier::TestSeam::Point point, const std::string& path) {
    if (point != Verifier::TestSeam::Point::BeforeRead) return;
    ++gReachedRead;
    // Accepted files are cut down to the empty file, whose signature the case holds.
    std::error_code ec;
    std::filesystem::resize_file(path, gGrowTo, ec);
    EXPECT_FALSE(ec) << ec.message();
}

// The 10 GiB limit for both ways of checking: on the size measured first, and
// again on the size when reading starts (the file may have grown meanwhile).
TEST_F(Signatures, TenGiBLimitHoldsAtBothChecks) {
    // For the file that grows, a signature that Ed25519 refuses before it
    // reads a byte of the message (its scalar is not below the group order):
    // a check that went on over the grown file's mapping would end at once
    // with a verdict, instead of digesting 10 GiB. A streamed check that went
    // on is ended by the bound on reads.
    const std::string refusedAtOnce = dir.write("refused.sig", std::string(64, '\xff'));
    for (const char* type : {"RSA", "ED25519"}) {
        const Signed s = signedFiles(type, "");
        const struct {
            const char* what;
            uint64_t size, growTo;
            std::string signature;
            VerificationStatus status;
            const char* message;
        } cases[] = {
            {"exactly 10 GiB", kSignedDataLimit, 0, s.signature, VerificationStatus::Success, kSignatureValid},
            {"one byte more", kSignedDataLimit + 1, 0, s.signature, VerificationStatus::FileError, kTooLarge},
            {"grown past it before reading", 3, kSignedDataLimit + 1, refusedAtOnce, VerificationStatus::FileError,
             kTooLarge},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(type) + ", " + c.what);
            const std::string data = sparseFile(dir, "big", c.size);
            gGrowTo = c.growTo;
            gReachedRead = 0;
            gReads = 0;
            Verifier::TestSeam::setHook(growBeforeRead);
            platform::TestSeam::setReadHook(countReads);
            const VerificationOutput out = Verifier::verifySignature(data, c.signature, s.publicKey);
            platform::TestSeam::setReadHook(nullptr);
            Verifier::TestSeam::setHook(nullptr);
            expectOutcome(out, c.status, c.message);
            EXPECT_EQ(gReachedRead, c.size > kSignedDataLimit ? 0 : 1);
            // The signature and the key, and the data file cut down to nothing.
            EXPECT_LE(gReads, kReadsBound) << "the data file was read although it was too large";
        }
    }
}

// The reading loop holds the bytes it has read to the limit once more (a file
// that grew after it was measured). With the loop's limit lowered through the
// seam, a file of a few MiB that passed the size checks reaches that check:
// exactly the limit is judged, one byte more is refused. Each check gets only
// its own limit lowered, the other one left out of reach.
TEST_F(Signatures, ReadingLoopLimitIsInclusive) {
    constexpr uint64_t kOutOfReach = UINT64_MAX;
    // On a piece boundary, and inside a piece.
    for (const uint64_t limit : {uint64_t(2 * kMiB), uint64_t(2 * kMiB + 7)}) {
        const struct {
            const char* what;
            uint64_t size;
            VerificationStatus hashStatus, signatureStatus;
            const char *hashMessage, *signatureMessage;
        } cases[] = {
            {"exactly the limit", limit, VerificationStatus::Success, VerificationStatus::Success, kHashMatches,
             kSignatureValid},
            {"one byte more", limit + 1, VerificationStatus::FileError, VerificationStatus::FileError, kReadFailed,
             kTooLarge},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", limit " + std::to_string(limit));
            const std::string content = patterned(static_cast<size_t>(c.size), 9);
            const std::string digest = oneShotDigest(content, "SHA256");
            const Signed s = signedFiles("RSA", content);
            // minisign's prehashed form digests the file, but it is a signed file.
            const std::string minisignSignature =
                dir.write("data.minisig", minisign_files::signatureText(key("ED25519"), content, true));
            const std::string minisignKey = dir.write("minisign.pub", minisign_files::publicKeyText(key("ED25519")));

            Verifier::TestSeam::setReadLimits(limit, kOutOfReach);
            const std::string computed = Verifier::computeHash(s.data, "SHA256");
            const VerificationOutput hashed = Verifier::verifyHash(s.data, digest, "SHA256");
            Verifier::TestSeam::setReadLimits(kOutOfReach, limit);
            const VerificationOutput signedCheck = Verifier::verifySignature(s.data, s.signature, s.publicKey);
            const VerificationOutput minisignCheck = Verifier::verifySignature(s.data, minisignSignature, minisignKey);
            Verifier::TestSeam::restoreReadLimits();

            EXPECT_EQ(computed, c.hashStatus == VerificationStatus::Success ? digest : "");
            expectOutcome(hashed, c.hashStatus, c.hashMessage);
            expectOutcome(signedCheck, c.signatureStatus, c.signatureMessage);
            expectOutcome(minisignCheck, c.signatureStatus, c.signatureMessage);
        }
    }
}

// Files whose reported size is not what they hold: /proc reports 0, /sys a
// whole page. Every key type must judge the bytes that are really there, and
// a signature of the empty message must never pass for them.
// Left out of the Windows build: it needs /proc and /sys.
#ifndef _WIN32
TEST_F(Signatures, FilesThatMisreportTheirSizeAreJudgedOnTheirBytes) {
    std::string unreadable;
    for (const char* path : {"/proc/version", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        // Read here by the stream library, which reads to the end whatever size
        // the file reports.
        std::ifstream in(path, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.is_open() || content.empty()) {
            unreadable += std::string(" ") + path;
            continue;
        }
        for (const char* type : {"RSA", "EC", "ED25519", "ED448"}) {
            SCOPED_TRACE(std::string(type) + " over " + path);
            const Signed s = signedFiles(type, content);
            expectOutcome(Verifier::verifySignature(path, s.signature, s.publicKey), VerificationStatus::Success,
                          kSignatureValid);
            const std::string emptyMessage = dir.write("empty-message.sig", sign(key(type), ""));
            expectOutcome(Verifier::verifySignature(path, emptyMessage, s.publicKey),
                          VerificationStatus::SignatureInvalid, kSignatureInvalid);
        }
    }
    // /proc/version is there on every Linux system; the /sys file may not be.
    EXPECT_EQ(unreadable.find("/proc/version"), std::string::npos) << "not readable:" << unreadable;
    if (!unreadable.empty()) QV_SKIP() << "not readable here, so not checked:" << unreadable;
}
#endif

// The signature and the key files are small and report their true sizes.
uint64_t reportTwoMiB(uint64_t reported) { return reported > 2 * kMiB ? 2 * kMiB : reported; }

// A file that holds more than its size says (a file system whose size lags
// behind): a one-shot check over the size reported would judge only the
// first part, which is what the signature covers here.
TEST_F(Signatures, FileThatHoldsMoreThanItReportsIsNotJudged) {
    const std::string reported = patterned(2 * kMiB, 14);
    for (const char* type : {"ED25519", "ED448"}) {
        SCOPED_TRACE(type);
        const Signed s = signedFiles(type, reported);
        dir.write("data", reported + "bytes after the signed part");
        platform::TestSeam::setSizeHook(reportTwoMiB);
        const VerificationOutput out = Verifier::verifySignature(s.data, s.signature, s.publicKey);
        platform::TestSeam::setSizeHook(nullptr);
        expectOutcome(out, VerificationStatus::FileError, kReadFailed);
    }
}

#ifndef _WIN32
// Opening a FIFO for reading releases a writer blocked in its own open, which
// then dies of SIGPIPE when the FIFO is closed again. A FIFO in any of the
// three roles must be refused without being opened: afterwards its writer is
// still waiting, and its words reach the first reader that really opens it.
TEST_F(Signatures, FifoWithAWaitingWriterIsNeverOpened) {
    const Signed s = signedFiles("RSA", "signed");
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    WaitingFifoWriter writer;
    ASSERT_TRUE(writer.start(fifo)) << "the writer never reached its open";

    const struct {
        const char* role;
        VerificationOutput out;
        const char* message;
    } cases[] = {
        {"data", Verifier::verifySignature(fifo, s.signature, s.publicKey), kReadFailed},
        {"signature", Verifier::verifySignature(s.data, fifo, s.publicKey), kSignatureReadFailed},
        {"key", Verifier::verifySignature(s.data, s.signature, fifo), kKeyOpenFailed},
        {"digest", Verifier::verifyHash(fifo, kSomeSha256, "SHA256"), kReadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        expectOutcome(c.out, VerificationStatus::FileError, c.message);
    }

    writer.expectStillWaitingThenHeard(fifo);
}
#endif

// Left out of the Windows build: Windows gives no file identity before a
// file is opened.
#ifndef _WIN32
// What takes the place of a name between the look at the path and its open.
enum class Replacement { OtherFile, Fifo };
Replacement gReplacement = Replacement::OtherFile;
std::string gReplaced;
int gReplacements = 0;
void replaceAfterLook(const std::string& path) {
    if (path != gReplaced) return;
    ++gReplacements;
    const std::string other = path + ".other";
    if (gReplacement == Replacement::Fifo) {
        ASSERT_EQ(::unlink(path.c_str()), 0);
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        return;
    }
    // Another regular file of the same content: only its identity differs.
    std::filesystem::copy_file(path, other, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(other, path);
}

// The file opened must be the regular file looked at. It is reopened through
// /proc/self/fd, so a name swapped in between changes nothing: the file looked
// at is the one judged. Where /proc is missing the name is opened again, and
// the swapped one, even a file of the same content, gives the role's failure.
TEST_F(Signatures, NameSwappedBetweenLookAndOpenIsNeverRead) {
    for (const bool withProc : {true, false}) {
        platform::TestSeam::setDescriptorFolder(withProc ? "" : dir.file("no-proc"));
        for (const Replacement replacement : {Replacement::OtherFile, Replacement::Fifo}) {
            const Signed s = signedFiles("ED25519", "looked at", replacement == Replacement::Fifo ? "f-" : "");
            const struct {
                const char* role;
                std::string swapped;
                bool digest;
                const char* message;
            } cases[] = {
                {"data", s.data, false, kReadFailed},
                {"signature", s.signature, false, kSignatureReadFailed},
                {"key", s.publicKey, false, kKeyOpenFailed},
                {"digest", s.data, true, kReadFailed},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.role) + (replacement == Replacement::Fifo ? ", FIFO" : ", other file") +
                             (withProc ? "" : ", no /proc"));
                const std::string kept = dir.file("kept");
                std::filesystem::copy_file(c.swapped, kept, std::filesystem::copy_options::overwrite_existing);
                gReplacement = replacement;
                gReplaced = c.swapped;
                gReplacements = 0;
                const size_t descriptors = openDescriptors();
                platform::TestSeam::setLookedHook(replaceAfterLook);
                const VerificationOutput out = c.digest ? Verifier::verifyHash(s.data, kSomeSha256, "SHA256")
                                                        : Verifier::verifySignature(s.data, s.signature, s.publicKey);
                platform::TestSeam::setLookedHook(nullptr);
                if (!withProc) {
                    expectOutcome(out, VerificationStatus::FileError, c.message);
                } else if (c.digest) {
                    expectOutcome(out, VerificationStatus::HashMismatch, kHashMismatch);
                } else {
                    expectOutcome(out, VerificationStatus::Success, kSignatureValid);
                }
                // Whatever was opened, then refused, must be closed.
                EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor was left open";
                EXPECT_EQ(gReplacements, 1);
                std::filesystem::remove(c.swapped);
                std::filesystem::rename(kept, c.swapped);
            }
            // Untouched, the same files verify.
            expectOutcome(Verifier::verifySignature(s.data, s.signature, s.publicKey), VerificationStatus::Success,
                          kSignatureValid);
        }
    }
    platform::TestSeam::setDescriptorFolder("");
}
#endif

// A regular file whose reads would wait (a tracing pipe, a stalled network
// file) must fail at once, never freeze the window: the read fails as a
// non-blocking read of such a file does, and no read may be made in a mode
// that would have waited.
std::string gStalled;
int gStalledReads = 0;
int gWaitingReads = 0;
// A reader that retried a read that would wait would never end; past this many
// the stalled file fails differently, so that such a reader ends and is caught
// by the count.
constexpr int kStalledReadsBound = 8;
// Whether the open file is the one the path names, told by its identity.
bool isFileAt(intptr_t native, const std::string& path) {
#ifndef _WIN32
    struct stat opened, named;
    return ::fstat(static_cast<int>(native), &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
#else
    // Its volume and file index.
    const HANDLE looked = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (looked == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION opened, named;
    const bool same = ::GetFileInformationByHandle(reinterpret_cast<HANDLE>(native), &opened) &&
                      ::GetFileInformationByHandle(looked, &named) &&
                      opened.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
                      opened.nFileIndexHigh == named.nFileIndexHigh && opened.nFileIndexLow == named.nFileIndexLow;
    ::CloseHandle(looked);
    return same;
#endif
}

int stallReadsOf(intptr_t native) {
    if (!isFileAt(native, gStalled)) return 0;
    ++gStalledReads;
#ifndef _WIN32
    if ((::fcntl(static_cast<int>(native), F_GETFL) & O_NONBLOCK) == 0) ++gWaitingReads;
    return gStalledReads > kStalledReadsBound ? EIO : EAGAIN;
#else
    return gStalledReads > kStalledReadsBound ? ERROR_CRC : ERROR_READ_FAULT;
#endif
}

TEST_F(Signatures, ReadThatWouldWaitIsAFailure) {
    const Signed rsa = signedFiles("RSA", patterned(3 * kMiB, 2), "rsa-");
    const Signed ed = signedFiles("ED25519", "small", "ed-");
    const struct {
        const char* role;
        std::string stalled;
        std::function<VerificationOutput()> check;
        const char* message;
    } cases[] = {
        {"digest", rsa.data, [&] { return Verifier::verifyHash(rsa.data, kSomeSha512, "SHA512"); }, kReadFailed},
        {"streamed data", rsa.data, [&] { return Verifier::verifySignature(rsa.data, rsa.signature, rsa.publicKey); },
         kReadFailed},
        {"data read whole", ed.data, [&] { return Verifier::verifySignature(ed.data, ed.signature, ed.publicKey); },
         kReadFailed},
        {"signature", ed.signature, [&] { return Verifier::verifySignature(ed.data, ed.signature, ed.publicKey); },
         kSignatureReadFailed},
        {"key", ed.publicKey, [&] { return Verifier::verifySignature(ed.data, ed.signature, ed.publicKey); },
         kKeyOpenFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        gStalled = c.stalled;
        gStalledReads = 0;
        gWaitingReads = 0;
        platform::TestSeam::setReadHook(stallReadsOf);
        const VerificationOutput out = c.check();
        platform::TestSeam::setReadHook(nullptr);
        expectOutcome(out, VerificationStatus::FileError, c.message);
        EXPECT_EQ(gStalledReads, 1) << "a read that would wait was tried again";
        EXPECT_EQ(gWaitingReads, 0) << "a read was made in blocking mode";
    }
}

// A writer at work while the file is read: what was read may come from
// several versions of the file, or miss what was written (a hole of a mapped
// file reads as zeros). Each check here would otherwise pass: the bytes it
// read are the signed or digested ones.
std::string gWritten;
int gWrittenReads = 0;
void overwriteFirstByte(const std::string& path) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(0);
    out.put('!');
    EXPECT_TRUE(out.good());
}
// Before the second read of the file, its first byte, already read, changes.
int writeBehindTheReader(intptr_t native) {
    if (isFileAt(native, gWritten) && ++gWrittenReads == 2) overwriteFirstByte(gWritten);
    return 0;
}

// A signature check of data whose first byte changes before its second read.
VerificationOutput verifyWrittenBehindTheReader(const std::string& data, const std::string& signature,
                                                const std::string& publicKey) {
    gWritten = data;
    gWrittenReads = 0;
    platform::TestSeam::setReadHook(writeBehindTheReader);
    const VerificationOutput out = Verifier::verifySignature(data, signature, publicKey);
    platform::TestSeam::setReadHook(nullptr);
    EXPECT_GE(gWrittenReads, 2);
    return out;
}

// How a writer changes the file while it is checked. Windows has the first
// alone: the others need processes of Linux's kind, and a lease.
enum class Writer {
    Write,  // writes its first byte: its size stays, its times change
#ifndef _WIN32
    MtimePutBack,  // the same, then puts the time of the last change of content back
    OpenedOnly,    // opens it for writing and closes it again, writing nothing
    Mapping,       // another process maps it shared and writable and changes its first byte
    MappedBefore,  // the same through a mapping made, and written through, before the check
#endif
};
Writer gWriter = Writer::Write;

#ifndef _WIN32

// Another process with a shared writable mapping of the file's first page.
// The kernel updates a file's times at the first write to a clean page of
// such a mapping and not at the next ones: the page stays dirty (on tmpfs
// for good), so once the process has written to it, what it writes there
// changes neither the size nor any time of the file.
class MappingWriter {
public:
    // Maps the file and writes its first byte as it is; false on failure.
    // Closes its descriptor at once: the mapping alone keeps the file open
    // for writing.
    bool start(const std::string& path) {
        int go[2], done[2];
        if (::pipe2(go, O_CLOEXEC) != 0) return false;
        if (::pipe2(done, O_CLOEXEC) != 0) return false;
        child_ = ::fork();
        if (child_ == 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            char* view = fd < 0 ? nullptr
                                : static_cast<char*>(::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
            if (fd < 0 || view == MAP_FAILED) ::_exit(2);
            ::close(fd);
            *static_cast<volatile char*>(view) = view[0];
            char order = 0;
            (void)!::write(done[1], "m", 1);
            if (::read(go[0], &order, 1) == 1) view[0] = '!';
            (void)!::write(done[1], "w", 1);
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(done[1]);
        go_ = go[1];
        done_ = done[0];
        return child_ > 0 && heard('m');
    }
    // Changes the first byte through the mapping, and waits until it has.
    bool write() { return ::write(go_, "w", 1) == 1 && heard('w'); }
    ~MappingWriter() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (go_ >= 0) ::close(go_);
        if (done_ >= 0) ::close(done_);
    }

private:
    bool heard(char word) {
        char got = 0;
        return ::read(done_, &got, 1) == 1 && got == word;
    }
    pid_t child_ = -1;
    int go_ = -1, done_ = -1;
};
MappingWriter* gMappedBefore = nullptr;

// Runs check on a thread of its own without CAP_LEASE: there the system
// grants no lease on a file that another user owns, as for any user's check
// of a file not their own. Capabilities are per thread.
VerificationOutput withoutLease(const std::function<VerificationOutput()>& check) {
    VerificationOutput out{VerificationStatus::CryptoError, "not run"};
    std::thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2];
        ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
        data[CAP_LEASE / 32].effective &= ~(1u << (CAP_LEASE % 32));
        ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
        out = check();
    }).join();
    return out;
}
#endif

void changeFirstByte(const std::string& path) {
    switch (gWriter) {
        case Writer::Write:
            overwriteFirstByte(path);
            break;
#ifndef _WIN32
        case Writer::MtimePutBack: {
            struct stat before;
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
            overwriteFirstByte(path);
            const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
            EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            break;
        }
        case Writer::OpenedOnly: {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            EXPECT_GE(fd, 0);
            ::close(fd);
            break;
        }
        case Writer::Mapping: {
            MappingWriter writer;
            ASSERT_TRUE(writer.start(path));
            EXPECT_TRUE(writer.write());
            break;
        }
        case Writer::MappedBefore:
            EXPECT_TRUE(gMappedBefore->write());
            break;
#endif
    }
}

int changeBehindTheReader(intptr_t native) {
    if (isFileAt(native, gWritten) && ++gWrittenReads == 2) changeFirstByte(gWritten);
    return 0;
}

// A writer at work while the file is checked. Where the system grants a
// read lease, any writer that opens the file during the check is seen, and a
// file someone holds open for writing is not read at all. Where it grants
// none, the file's size and times are all there is: a change through a
// mapping on tmpfs, which touches neither, goes unseen, and the check judges
// the bytes it read. The files are in /dev/shm, on tmpfs. On Windows, where
// the program takes no lease, a write is seen by the file's size and time.
TEST_F(Signatures, FileWrittenWhileReadGetsNoVerdict) {
#ifndef _WIN32
    struct statfs fs;
    if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) QV_SKIP() << "no tmpfs at /dev/shm";
    if (::geteuid() != 0) QV_SKIP() << "a file of another user's is made as root";
    TempDir shm("/dev/shm");
#else
    TempDir shm;
#endif
    ASSERT_FALSE(shm.path().empty());
    // Streamed in 1 MiB pieces; read whole in 64 KiB steps below 1 MiB.
    const std::string streamed = patterned(3 * kMiB, 11), small = patterned(200000, 12);
    const std::string openPgp = QV_TESTS_DIR "/fixtures/known_answers/openpgp/";
    // A raw signature over content with a PEM key of the type.
    auto pem = [&](const char* type, const std::string& content) {
        const std::string signature = dir.write(std::string(type) + ".sig", sign(key(type), content));
        const std::string publicKey = writePem(dir.file(std::string(type) + ".pem"), key(type), true);
        return [signature, publicKey](const std::string& data) {
            return Verifier::verifySignature(data, signature, publicKey);
        };
    };
    // Each check with its verdict over the bytes it read, which it gives when
    // the writer goes unseen.
    const char* const kDigest = "digest";
    const struct {
        const char* what;
        const std::string& content;
        std::function<VerificationOutput(const std::string& data)> check;
        VerificationStatus unseen;
    } kinds[] = {
        {kDigest, streamed,
         [&](const std::string& data) {
             return Verifier::verifyHash(data, oneShotDigest(streamed, "SHA256"), "SHA256");
         },
         VerificationStatus::Success},
        {"RSA", streamed, pem("RSA", streamed), VerificationStatus::Success},
        {"ECDSA", streamed, pem("EC", streamed), VerificationStatus::Success},
        {"Ed25519 read whole", small, pem("ED25519", small), VerificationStatus::Success},
        {"Ed448 read whole", small, pem("ED448", small), VerificationStatus::Success},
        {"minisign", streamed,
         [&](const std::string& data) {
             return Verifier::verifySignature(
                 data, dir.write("data.minisig", minisign_files::signatureText(key("ED25519"), streamed, true)),
                 dir.write("minisign.pub", minisign_files::publicKeyText(key("ED25519"))));
         },
         VerificationStatus::Success},
        // A signature over other bytes: read through all the same.
        {"OpenPGP", streamed,
         [&](const std::string& data) {
             return Verifier::verifySignature(data, openPgp + "data-rsa.sig", openPgp + "rsa.asc");
         },
         VerificationStatus::SignatureInvalid},
    };
    enum class Seen { Changed, OpenForWriting, Unseen };
    const struct {
        const char* what;
        Writer writer;
        bool leased;
        Seen seen;
    } cases[] = {
        {"written", Writer::Write, true, Seen::Changed},
#ifndef _WIN32
        {"written, no lease", Writer::Write, false, Seen::Changed},
        // Only the time of the last change of metadata (ctime) shows it.
        {"written, mtime put back", Writer::MtimePutBack, true, Seen::Changed},
        {"written, mtime put back, no lease", Writer::MtimePutBack, false, Seen::Changed},
        // Only the lease shows these.
        {"opened for writing", Writer::OpenedOnly, true, Seen::Changed},
        {"opened for writing, no lease", Writer::OpenedOnly, false, Seen::Unseen},
        {"through another process's mapping", Writer::Mapping, true, Seen::Changed},
        {"through a mapping made before", Writer::MappedBefore, true, Seen::OpenForWriting},
        {"through a mapping made before, no lease", Writer::MappedBefore, false, Seen::Unseen},
#endif
    };
    for (const auto& kind : kinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            const std::string data = shm.write("data", kind.content);
#ifndef _WIN32
            MappingWriter mappedBefore;
            if (c.writer == Writer::MappedBefore) {
                ASSERT_TRUE(mappedBefore.start(data));
            }
            gMappedBefore = &mappedBefore;
            if (!c.leased) {
                ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
            }
#endif
            // File systems keep coarse times: a write within the same clock
            // tick as the change before it leaves the times as they were.
            // The changes during the check come a few ticks later.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            gWriter = c.writer;
            gWritten = data;
            gWrittenReads = 0;
            platform::TestSeam::setReadHook(changeBehindTheReader);
#ifndef _WIN32
            const VerificationOutput out = c.leased ? kind.check(data) : withoutLease([&] { return kind.check(data); });
#else
            const VerificationOutput out = kind.check(data);
#endif
            platform::TestSeam::setReadHook(nullptr);
            switch (c.seen) {
                case Seen::Changed:
                    expectOutcome(out, VerificationStatus::FileChanged, kFileChanged);
                    EXPECT_GE(gWrittenReads, 2);
                    if (kind.what == kDigest && c.writer == Writer::Write) {
                        // Left alone, the file as it now stands is digested.
                        EXPECT_EQ(Verifier::computeHash(data, "SHA256"),
                                  oneShotDigest("!" + kind.content.substr(1), "SHA256"));
                    }
                    break;
                case Seen::OpenForWriting:
                    expectOutcome(out, VerificationStatus::FileOpenForWriting,
                                  "File is open for writing by another program.");
                    EXPECT_EQ(gWrittenReads, 0) << "a file open for writing was read";
                    break;
                case Seen::Unseen:
                    EXPECT_EQ(out.status, kind.unseen) << out.message;
                    EXPECT_GE(gWrittenReads, 2);
                    break;
            }
        }
    }
}

// minisign's prehashed form streams the file's BLAKE2b-512 and is held to the
// same: a file written behind the reader gets no verdict.
TEST_F(Signatures, MinisignFileWrittenWhileReadGetsNoVerdict) {
    const std::string content = patterned(3 * kMiB, 13);
    const std::string data = dir.write("data", content);
    const std::string signature =
        dir.write("data.minisig", minisign_files::signatureText(key("ED25519"), content, true));
    const std::string publicKey = dir.write("minisign.pub", minisign_files::publicKeyText(key("ED25519")));
    expectOutcome(verifyWrittenBehindTheReader(data, signature, publicKey), VerificationStatus::FileChanged,
                  kFileChanged);
    // Left alone, the file as it now stands is judged.
    expectOutcome(Verifier::verifySignature(data, signature, publicKey), VerificationStatus::SignatureInvalid,
                  kSignatureInvalid);
}

// OpenPGP signatures are checked by a library that reads the data through
// the engine's reader: a verdict needs the whole file, read within the
// limit, unchanged. The signatures are the fixtures' own (made by gpg); a
// signature of the empty message is the one that would pass for data never
// read.
TEST_F(Signatures, OpenPgpVerdictNeedsTheWholeUnchangedFile) {
    const std::string folder = QV_TESTS_DIR "/fixtures/known_answers/";
    const std::string emptySignature = folder + "openpgp/empty-ed25519.sig";
    const std::string emptyKey = folder + "openpgp/ed25519.asc";
    const std::string signature = folder + "openpgp/data-rsa.sig";
    const std::string publicKey = folder + "openpgp/rsa.asc";
    std::ifstream in(folder + "data.txt", std::ios::binary);
    const std::string signedText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(signedText.empty());
    const std::string data = dir.write("data.txt", signedText);

#ifndef _WIN32
    // Regular and empty by its size, but its first read fails.
    expectOutcome(Verifier::verifySignature("/proc/self/mem", emptySignature, emptyKey), VerificationStatus::FileError,
                  kReadFailed);
#endif
    expectOutcome(Verifier::verifySignature(dir.write("empty", ""), emptySignature, emptyKey),
                  VerificationStatus::Success, kSignatureValid);

    // The reading loop's limit, lowered through the seam: exactly the file's
    // size is judged, one byte less is too little.
    Verifier::TestSeam::setReadLimits(UINT64_MAX, signedText.size());
    expectOutcome(Verifier::verifySignature(data, signature, publicKey), VerificationStatus::Success, kSignatureValid);
    Verifier::TestSeam::setReadLimits(UINT64_MAX, signedText.size() - 1);
    expectOutcome(Verifier::verifySignature(data, signature, publicKey), VerificationStatus::FileError, kTooLarge);
    Verifier::TestSeam::restoreReadLimits();

    // Written behind the reader: the library reads a larger file in many
    // pieces, and the first byte changes before the second.
    const std::string large = dir.write("large", patterned(3 * kMiB, 15));
    expectOutcome(verifyWrittenBehindTheReader(large, signature, publicKey), VerificationStatus::FileChanged,
                  kFileChanged);
}

#ifndef _WIN32
// Bytes written into a hole of a sparse file in memory-backed storage while
// a one-shot check reads its mapping are never seen there.
int gHoleWrites = 0;
void writeIntoTheHoleAfterMap(Verifier::TestSeam::Point point, const std::string& path) {
    if (point != Verifier::TestSeam::Point::AfterMap) return;
    ++gHoleWrites;
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, "!", 1, static_cast<off_t>(6 * kMiB)), 1);
    ::close(fd);
}

TEST_F(Signatures, WrittenIntoAHoleWhileMappedGetsNoVerdict) {
    struct statfs fs;
    if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) QV_SKIP() << "no tmpfs at /dev/shm";
    TempDir shm("/dev/shm");
    ASSERT_FALSE(shm.path().empty());
    std::string content(8 * kMiB, '\0');
    const std::string head = patterned(kMiB + 3, 13);
    content.replace(0, head.size(), head);
    for (const char* type : {"ED25519", "ED448"}) {
        SCOPED_TRACE(type);
        const std::string path = shm.file("sparse");
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(content.size())), 0);
            ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
            ::close(fd);
        }
        const std::string signature = dir.write("sparse.sig", sign(key(type), content));
        const std::string publicKey = writePem(dir.file("public.pem"), key(type), true);
        gHoleWrites = 0;
        Verifier::TestSeam::setHook(writeIntoTheHoleAfterMap);
        expectOutcome(Verifier::verifySignature(path, signature, publicKey), VerificationStatus::FileChanged,
                      kFileChanged);
        Verifier::TestSeam::setHook(nullptr);
        EXPECT_EQ(gHoleWrites, 1);
    }
}
#endif

#ifndef _WIN32
// A sparse file in memory-backed storage (/dev/shm, /run, often /tmp) is
// mapped piece by piece (its holes stay holes: tests/platform/test_file_map):
// its holes are judged as the zeros they hold.
TEST_F(Signatures, SparseFileInMemoryIsJudgedWithItsHoles) {
    struct statfs fs;
    if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) QV_SKIP() << "no tmpfs at /dev/shm";
    TempDir shm("/dev/shm");
    ASSERT_FALSE(shm.path().empty());
    constexpr uint64_t kSize = 24 * kMiB;
    const std::string head = patterned(kMiB + 5, 3), middle = patterned(7000, 4), tail = patterned(kMiB / 2, 5);
    const struct {
        const char* what;
        std::vector<std::pair<uint64_t, std::string>> pieces;  // offset, bytes; holes between
    } layouts[] = {
        {"data at both ends", {{0, head}, {kSize - tail.size(), tail}}},
        {"data in the middle only", {{10 * kMiB + 123, middle}}},
    };
    for (const auto& layout : layouts) {
        std::string content(kSize, '\0');
        for (const auto& piece : layout.pieces) content.replace(piece.first, piece.second.size(), piece.second);
        for (const char* type : {"ED25519", "ED448"}) {
            SCOPED_TRACE(std::string(type) + ", " + layout.what);
            const std::string path = shm.file("sparse");
            {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);
                for (const auto& piece : layout.pieces) {
                    ASSERT_EQ(::pwrite(fd, piece.second.data(), piece.second.size(), static_cast<off_t>(piece.first)),
                              static_cast<ssize_t>(piece.second.size()));
                }
                ::close(fd);
            }
            const std::string signature = dir.write("sparse.sig", sign(key(type), content));
            // A signature over other bytes: the holes are judged too.
            const std::string wrongSignature = dir.write("other.sig", sign(key(type), "other bytes"));
            const std::string publicKey = writePem(dir.file("public.pem"), key(type), true);
            expectOutcome(Verifier::verifySignature(path, signature, publicKey), VerificationStatus::Success,
                          kSignatureValid);
            expectOutcome(Verifier::verifySignature(path, wrongSignature, publicKey),
                          VerificationStatus::SignatureInvalid, kSignatureInvalid);
        }
    }
}
#endif

#ifndef _WIN32
enum class Change { None, Emptied, LastByteCut, ByteAppended };
Change gChange = Change::Emptied;
int gChanged = 0;
void changeAfterMap(Verifier::TestSeam::Point point, const std::string& path) {
    if (point != Verifier::TestSeam::Point::AfterMap) return;
    ++gChanged;
    if (gChange == Change::None) return;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const off_t newSize = gChange == Change::Emptied       ? 0
                          : gChange == Change::LastByteCut ? st.st_size - 1
                                                           : st.st_size + 1;
    ASSERT_EQ(::truncate(path.c_str(), newSize), 0);
}

// The caller's own handler, which takes its pending SIGBUS once unblocked.
void callerBusHandler(int) {}

// A mapped file that changes length under the check is never judged: pages
// past a new end fault, bytes past it in the last page read as zeros, and
// bytes past the mapped length would not be seen at all.
TEST_F(Signatures, FileChangedWhileMappedIsFileError) {
    // A caller with SIGBUS blocked must still get an answer, not a kill; that
    // the guard puts the caller's action and mask back is the platform's test
    // (tests/platform/test_file_map).
    struct sigaction caller;
    std::memset(&caller, 0, sizeof caller);
    caller.sa_handler = callerBusHandler;
    sigemptyset(&caller.sa_mask);
    struct sigaction original;
    ASSERT_EQ(::sigaction(SIGBUS, &caller, &original), 0);
    sigset_t originalMask;
    ASSERT_EQ(::sigprocmask(SIG_SETMASK, nullptr, &originalMask), 0);
    // A SIGBUS the caller holds blocked and pending is the caller's own: the
    // guard must not take it, so the mapping cannot be read safely.
    // Pages past a new end fault: the view was not read. A change of length
    // that faults nowhere is a file that changed while it was read.
    const struct {
        Change change;
        bool busBlocked;
        bool busPending;
        VerificationStatus status;
        const char* message;
    } cases[] = {
        {Change::Emptied, false, false, VerificationStatus::FileError, kReadFailed},
        {Change::Emptied, true, false, VerificationStatus::FileError, kReadFailed},
        {Change::None, true, true, VerificationStatus::FileError, kReadFailed},
        {Change::LastByteCut, false, false, VerificationStatus::FileChanged, kFileChanged},
        {Change::ByteAppended, false, false, VerificationStatus::FileChanged, kFileChanged},
    };
    for (const auto& c : cases) {
        for (const char* type : {"ED25519", "ED448"}) {
            SCOPED_TRACE(std::string(type) + " change " + std::to_string(static_cast<int>(c.change)) +
                         (c.busBlocked ? ", SIGBUS blocked" : "") + (c.busPending ? " and pending" : ""));
            // Over the size that is read into memory, so that it is mapped.
            const Signed s = signedFiles(type, patterned(3 * kMiB + 100, 5));
            sigset_t mask = originalMask;
            if (c.busBlocked) sigaddset(&mask, SIGBUS);
            ASSERT_EQ(::sigprocmask(SIG_SETMASK, &mask, nullptr), 0);
            if (c.busPending) {
                ASSERT_EQ(::raise(SIGBUS), 0);
            }
            gChange = c.change;
            gChanged = 0;
            Verifier::TestSeam::setHook(changeAfterMap);
            expectOutcome(Verifier::verifySignature(s.data, s.signature, s.publicKey), c.status, c.message);
            Verifier::TestSeam::setHook(nullptr);
            EXPECT_EQ(gChanged, 1);
            // The pending signal goes to the caller's handler once unblocked.
            ASSERT_EQ(::sigprocmask(SIG_SETMASK, &originalMask, nullptr), 0);
        }
    }
    // After the faults, in the same process, intact mapped files are judged
    // again: nothing of a fault outlives its check.
    for (const char* type : {"ED25519", "ED448"}) {
        SCOPED_TRACE(std::string(type) + ", intact after the faults");
        const Signed s = signedFiles(type, patterned(3 * kMiB + 100, 6), "intact-");
        expectOutcome(Verifier::verifySignature(s.data, s.signature, s.publicKey), VerificationStatus::Success,
                      kSignatureValid);
    }
    ::sigaction(SIGBUS, &original, nullptr);
}
#endif

}  // namespace

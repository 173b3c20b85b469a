#include "verifier.h"
#include "verifier_seam.h"

#include "blake2b.h"
#include "digests.h"
#include "file_map.h"
#include "file_utils.h"
#include "hash_text.h"
#include "minisign.h"
#include "openpgp.h"
#include "owned.h"
#include "piece_relay.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kHashSizeLimit = 64424509440ULL;       // 60 GiB
constexpr uint64_t kSignedDataLimit = 10737418240ULL;     // 10 GiB
constexpr uint64_t kSignatureFileLimit = 1048576;         // far above any real signature
constexpr uint64_t kKeyFileLimit = 1048576;               // far above any real public key
constexpr uint64_t kInMemoryLimit = 1048576;              // one-shot checks read this much whole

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
const char* const kFileChanged = "File changed while it was being checked.";
const char* const kOpenForWriting = "File is open for writing by another program.";
const char* const kCancelled = "Verification cancelled.";
const char* const kKindsDiffer =
    "Key and signature are of different kinds. Choose a public key of the signature's kind.";
const char* const kSignatureDamaged = "Signature file is damaged: not a whole minisign or signify signature.";
const char* const kOpenPgpDamaged = "Signature file is damaged: not a whole OpenPGP signature.";
const char* const kKeyExpired = "Signed by an expired key: it had expired when the signature was made.";
const char* const kKeyRevoked = "Signed by a revoked key: its owner has withdrawn it.";
const char* const kSignatureExpired = "Signature has expired: its signer set a date after which it does not hold.";

// The sentences that name something. The key that made the signature, as
// its kind names keys: "key number …", "fingerprint …" or "key ID …".
std::string signedByAnotherKey(const std::string& key) {
    return "Signed by another key (" + key + "). Choose that signer's public key.";
}
// The hash the library refused, as it names it ("SHA1").
std::string hashRefused(const std::string& hash) {
    return "Signed with " + hash + ", a hash no longer accepted as safe.";
}

Verifier::TestSeam::Hook gTestHook = nullptr;
// What the reading loop holds a file to: the program's limits, lowered only
// by a test through the seam.
uint64_t gHashReadLimit = kHashSizeLimit;
uint64_t gSignedReadLimit = kSignedDataLimit;

void reachTestPoint(Verifier::TestSeam::Point point, const std::string& path) {
    if (gTestHook != nullptr) gTestHook(point, path);
}

// Declared first in each public operation so that it runs last, after every
// OpenSSL object of the call has been freed: the caller never inherits errors.
struct ErrorQueueCleaner {
    ErrorQueueCleaner() = default;
    ErrorQueueCleaner(const ErrorQueueCleaner&) = delete;
    ErrorQueueCleaner& operator=(const ErrorQueueCleaner&) = delete;
    ~ErrorQueueCleaner() { ERR_clear_error(); }
};

// The caller's progress, told about the reading of the data file and asked
// whether to go on: between pieces, and while a read waits. Without a caller
// nothing is asked, and reads are left to wait undisturbed.
class Watch : public platform::ReadWait {
public:
    Watch(Verifier::Progress* progress, uint64_t total) : progress_(progress), total_(total) {}

    // What readPiece is given: nothing when nobody is watching.
    platform::ReadWait* readWait() { return progress_ != nullptr ? this : nullptr; }

    // The first turn, before any byte is read.
    bool start() { return stillWanted(); }
    // After each piece read.
    bool advance(uint64_t bytes) {
        done_ += bytes;
        return stillWanted();
    }
    bool stillWanted() override {
        if (progress_ != nullptr && !stopped_ && !progress_->reading(done_, total_)) stopped_ = true;
        return !stopped_;
    }
    // Once, before the call that takes the whole file at once.
    bool verifying() {
        if (progress_ != nullptr && !stopped_ && !progress_->verifying()) stopped_ = true;
        return !stopped_;
    }
    // A stop was asked for: whatever failed after it, the answer is Cancelled.
    bool stopped() const { return stopped_; }

private:
    Verifier::Progress* progress_;
    uint64_t total_;
    uint64_t done_ = 0;
    bool stopped_ = false;
};

enum class StreamOutcome { Done, ReadError, Refused, TooLong, Cancelled };

// Reads the file into the relay's pieces, in order, once the work asks for
// the first. The end of the file closes the relay at its end and gives Done;
// a read error, or more than limit bytes (a file that grew after it was
// measured), end the reading as a failure, and a stop asked for through
// watch as Cancelled. Refused: the work ended, and takes no more.
StreamOutcome readPieces(PieceRelay& relay, platform::InputFile& file, uint64_t limit, Watch& watch) {
    if (!relay.wanted()) return StreamOutcome::Refused;
    if (!watch.start()) return StreamOutcome::Cancelled;
    uint64_t total = 0;
    for (;;) {
        unsigned char* piece = relay.freePiece();
        if (piece == nullptr) return StreamOutcome::Refused;
        const long long n = file.readPiece(piece, PieceRelay::kPieceSize, watch.readWait());
        if (n == platform::kReadGivenUp) return StreamOutcome::Cancelled;
        if (n < 0) return StreamOutcome::ReadError;
        total += static_cast<uint64_t>(n);
        if (total > limit) return StreamOutcome::TooLong;
        if (n > 0) relay.hand(static_cast<size_t>(n));
        if (static_cast<size_t>(n) < PieceRelay::kPieceSize) {
            relay.close(true);
            return StreamOutcome::Done;
        }
        if (!watch.advance(static_cast<uint64_t>(n))) return StreamOutcome::Cancelled;
    }
}

// Feeds the whole file to update(), on the relay's second thread while the
// next piece is read on this one. Refused when update() refused a piece; a
// relay that could not start is a file that could not be read.
template <typename Update>
StreamOutcome streamFile(platform::InputFile& file, uint64_t limit, Watch& watch, Update update) {
    bool allTaken = false;  // the work's, read once finish() has waited for it
    PieceRelay relay([&update, &allTaken](PieceRelay& self) {
        const unsigned char* piece = nullptr;
        size_t length = 0;
        while (self.take(piece, length)) {
            if (!update(piece, length)) return;
        }
        allTaken = self.reachedEnd();
    });
    if (!relay.started()) return StreamOutcome::ReadError;
    const StreamOutcome read = readPieces(relay, file, limit, watch);
    relay.finish();
    if (read == StreamOutcome::Done && !allTaken) return StreamOutcome::Refused;
    return read;
}

std::string toHex(const unsigned char* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text(length * 2, '\0');
    for (size_t i = 0; i < length; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return text;
}

VerificationOutput verdict(int result) {
    if (result == 1) return {VerificationStatus::Success, kSignatureValid};
    if (result == 0) return {VerificationStatus::SignatureInvalid, kSignatureInvalid};
    return {VerificationStatus::CryptoError, kVerifyError};
}

// OpenSSL 3.0 crashes in EVP_DigestVerifyFinal when these keys are streamed;
// they are defined over the whole message and only verify in one call.
bool verifiesInOneShot(const EVP_PKEY* key) {
    return EVP_PKEY_is_a(key, "ED25519") == 1 || EVP_PKEY_is_a(key, "ED448") == 1;
}

struct OneShotCall {
    EVP_MD_CTX* ctx;
    const unsigned char* signature;
    size_t signatureLength;
    const unsigned char* data;
    size_t dataLength;
};

int runOneShot(void* context) {
    const auto* call = static_cast<const OneShotCall*>(context);
    return EVP_DigestVerify(call->ctx, call->signature, call->signatureLength, call->data, call->dataLength);
}

// The file's state before its first byte was read, and now that its last was:
// a difference means the bytes read may come from several versions of it. So
// does a writer seen in between, whatever the state says.
bool changedSince(const platform::InputFile& file, const platform::FileState& before) {
    platform::FileState now;
    return !file.state(now) || now != before || file.writerSeen();
}

enum class Start { Ready, Failed, OpenForWriting };

// The file's state before its first byte is read, into before, and from then
// on a watch for writers where the system keeps one. A file that someone
// holds open for writing now is not read at all: what they write next could
// go unseen.
Start startReading(platform::InputFile& file, platform::FileState& before) {
    if (file.watchWriters() == platform::WriterWatch::OpenForWriting) return Start::OpenForWriting;
    return file.state(before) ? Start::Ready : Start::Failed;
}

// The message must be exactly the bytes the file holds. A small file is read
// into memory to its end, whatever size it reports (/proc and /sys files
// report 0 or a whole page, and cannot be mapped). A larger one is mapped at
// the size measured, and afterwards must still have that size and nothing
// past it: in the last page, bytes beyond a new end read as zeros, and a file
// that grew would have been judged on its first part only.
VerificationOutput verifyOneShot(EVP_MD_CTX* ctx, platform::InputFile& file, uint64_t size,
                                 const platform::FileState& before, const std::vector<unsigned char>& signature,
                                 const std::string& path, Watch& watch) {
    static const unsigned char kNoBytes = 0;
    OneShotCall call{ctx, signature.data(), signature.size(), &kNoBytes, 0};
    if (size <= kInMemoryLimit) {
        std::vector<unsigned char> bytes;
        if (!watch.start()) return {VerificationStatus::Cancelled, kCancelled};
        if (!FileUtils::readToEnd(file, kInMemoryLimit, bytes, watch.readWait())) {
            if (watch.stopped()) return {VerificationStatus::Cancelled, kCancelled};
            return {VerificationStatus::FileError, kReadFailed};
        }
        if (changedSince(file, before)) return {VerificationStatus::FileChanged, kFileChanged};
        if (!watch.advance(bytes.size()) || !watch.verifying()) return {VerificationStatus::Cancelled, kCancelled};
        if (!bytes.empty()) call.data = bytes.data();
        call.dataLength = bytes.size();
        return verdict(runOneShot(&call));
    }

    // Someone is watching: the file is first read through once, in pieces,
    // so that the waiting for the disk or the network happens where progress
    // is shown and a stop is heard. OpenSSL's one call then reads the mapping
    // from the page cache.
    if (watch.readWait() != nullptr) {
        switch (streamFile(file, size, watch, [](const unsigned char*, size_t) { return true; })) {
            case StreamOutcome::Done:
                break;
            case StreamOutcome::Cancelled:
                return {VerificationStatus::Cancelled, kCancelled};
            case StreamOutcome::ReadError:
            case StreamOutcome::Refused:
            case StreamOutcome::TooLong:  // it grew after it was measured
                return {VerificationStatus::FileError, kReadFailed};
        }
    }
    if (!watch.verifying()) return {VerificationStatus::Cancelled, kCancelled};

    platform::ReadOnlyMap view;
    if (!view.map(file, size)) return {VerificationStatus::FileError, kReadFailed};
    reachTestPoint(Verifier::TestSeam::Point::AfterMap, path);
    call.data = view.data();
    call.dataLength = view.length();
    int result = -1;
    switch (platform::runGuarded(view.data(), view.length(), runOneShot, &call, &result)) {
        case platform::GuardOutcome::Completed:
            break;
        // A fault in the view, or no guard to catch one: the view was not read
        // safely, as for a file that cannot be mapped.
        case platform::GuardOutcome::Faulted:
        case platform::GuardOutcome::NotInstalled:
            return {VerificationStatus::FileError, kReadFailed};
    }
    // Bytes written into the file while it was read may or may not have been
    // seen (never, over a hole that reads as zeros).
    if (changedSince(file, before)) return {VerificationStatus::FileChanged, kFileChanged};
    // The same state, and yet bytes past the size it reports: a file system
    // whose size lags behind, and the check saw only the first part.
    uint64_t sizeAfter = 0;
    unsigned char probe = 0;
    if (!file.size(sizeAfter) || sizeAfter != size || file.readAt(&probe, 1, size) != 0) {
        return {VerificationStatus::FileError, kReadFailed};
    }
    return verdict(result);
}

enum class HashRead { Done, Failed, TooLong, Changed, Cancelled, OpenForWriting };

// Reads the open file through update(): one unchanged file of at most limit
// bytes. Changed when its state differs after the last byte, and Cancelled
// when a stop was asked for through progress.
template <typename Update>
HashRead readThrough(platform::InputFile& file, uint64_t limit, Verifier::Progress* progress,
                     const std::string& path, Update update) {
    reachTestPoint(Verifier::TestSeam::Point::BeforeRead, path);
    platform::FileState before;
    const Start start = startReading(file, before);
    if (start == Start::OpenForWriting) return HashRead::OpenForWriting;
    uint64_t size = 0;
    if (start != Start::Ready || !file.size(size)) return HashRead::Failed;
    Watch watch(progress, size);
    switch (streamFile(file, limit, watch, update)) {
        case StreamOutcome::Done:
            break;
        case StreamOutcome::Cancelled:
            return HashRead::Cancelled;
        case StreamOutcome::TooLong:
            return HashRead::TooLong;
        case StreamOutcome::ReadError:
        case StreamOutcome::Refused:
            return HashRead::Failed;
    }
    return changedSince(file, before) ? HashRead::Changed : HashRead::Done;
}

// The open file's digest through md into value, as readThrough reads it.
HashRead digestFile(platform::InputFile& file, const EVP_MD* md, uint64_t limit, Verifier::Progress* progress,
                    const std::string& path, unsigned char* value, unsigned int& length) {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return HashRead::Failed;
    EVP_MD_CTX* c = ctx.get();
    const HashRead read = readThrough(file, limit, progress, path, [c](const unsigned char* piece, size_t length) {
        return EVP_DigestUpdate(c, piece, length) == 1;
    });
    if (read != HashRead::Done) return read;
    return EVP_DigestFinal_ex(c, value, &length) == 1 ? HashRead::Done : HashRead::Failed;
}

// The file's digest as lowercase hexadecimal text into digest.
HashRead hashFile(const std::string& path, const std::string& digestName, Verifier::Progress* progress,
                  std::string& digest) {
    ErrorQueueCleaner cleaner;
    // Every check is made on the open file, which is the one then read.
    platform::InputFile file;
    uint64_t size = 0;
    if (!file.open(path) || !file.size(size) || size > kHashSizeLimit) return HashRead::Failed;
    const EVP_MD* md = EVP_get_digestbyname(digestName.c_str());
    if (md == nullptr) return HashRead::Failed;
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const HashRead read = digestFile(file, md, gHashReadLimit, progress, path, value, length);
    // A file that grew past the limit is one that cannot be read.
    if (read == HashRead::TooLong) return HashRead::Failed;
    if (read == HashRead::Done) digest = toHex(value, length);
    return read;
}

// The answer for a digest that could not be had; read is not Done.
VerificationOutput digestNotHad(HashRead read) {
    switch (read) {
        case HashRead::Cancelled:
            return {VerificationStatus::Cancelled, kCancelled};
        case HashRead::Changed:
            return {VerificationStatus::FileChanged, kFileChanged};
        case HashRead::TooLong:
            return {VerificationStatus::FileError, kTooLarge};
        case HashRead::OpenForWriting:
            return {VerificationStatus::FileOpenForWriting, kOpenForWriting};
        case HashRead::Done:
        case HashRead::Failed:
            break;
    }
    return {VerificationStatus::FileError, kReadFailed};
}

// Checks signature over the open file's bytes with key, the part of a check
// that every kind of key whose signature is over the bytes themselves shares.
VerificationOutput checkBytes(platform::InputFile& file, EVP_PKEY* key, const std::vector<unsigned char>& signature,
                              const std::string& path, Verifier::Progress* progress) {
    // A key that cannot verify at all (X25519, for one) fails here; that is
    // no verdict against the file.
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) {
        return {VerificationStatus::CryptoError, kVerifyError};
    }

    reachTestPoint(Verifier::TestSeam::Point::BeforeRead, path);
    platform::FileState before;
    const Start start = startReading(file, before);
    if (start == Start::OpenForWriting) return {VerificationStatus::FileOpenForWriting, kOpenForWriting};
    if (start != Start::Ready) return {VerificationStatus::FileError, kReadFailed};
    // The file may have grown since it was measured, while the key was read.
    uint64_t size = 0;
    if (!file.size(size)) return {VerificationStatus::FileError, kReadFailed};
    if (size > kSignedDataLimit) return {VerificationStatus::FileError, kTooLarge};

    Watch watch(progress, size);
    if (verifiesInOneShot(key)) return verifyOneShot(ctx.get(), file, size, before, signature, path, watch);

    EVP_MD_CTX* c = ctx.get();
    const StreamOutcome streamed =
        streamFile(file, gSignedReadLimit, watch, [c](const unsigned char* piece, size_t length) {
            return EVP_DigestVerifyUpdate(c, piece, length) == 1;
        });
    switch (streamed) {
        case StreamOutcome::Done:
            break;
        case StreamOutcome::Cancelled:
            return {VerificationStatus::Cancelled, kCancelled};
        case StreamOutcome::ReadError:
            return {VerificationStatus::FileError, kReadFailed};
        case StreamOutcome::TooLong:
            return {VerificationStatus::FileError, kTooLarge};
        case StreamOutcome::Refused:
            return {VerificationStatus::CryptoError, kVerifyError};
    }
    if (changedSince(file, before)) return {VerificationStatus::FileChanged, kFileChanged};

    return verdict(EVP_DigestVerifyFinal(c, signature.data(), signature.size()));
}

// A minisign or signify signature with a key of theirs. Valid only when the
// key numbers agree, the signature holds over the file (or over its
// BLAKE2b-512, for minisign's prehashed form), and the trusted comment is the
// one its signer signed: a comment changed since is as bad as changed data.
VerificationOutput checkMinisign(platform::InputFile& file, const Minisign::PublicKey& publicKey,
                                 const Minisign::Signature& signature, const std::string& path,
                                 Verifier::Progress* progress) {
    // Most likely the person chose another signer's key: no verdict, and the
    // signature's own key number to look for.
    if (publicKey.keyNumber != signature.keyNumber) {
        return {VerificationStatus::SignedByAnotherKey,
                signedByAnotherKey("key number " + Minisign::keyNumberText(signature.keyNumber))};
    }
    Pkey key = Minisign::toPkey(publicKey);
    if (!key) return {VerificationStatus::CryptoError, kKeyLoadFailed};

    VerificationOutput out{VerificationStatus::CryptoError, kVerifyError};
    if (signature.over == Minisign::Signed::Bytes) {
        const std::vector<unsigned char> bytes(signature.signature.begin(), signature.signature.end());
        out = checkBytes(file, key.get(), bytes, path, progress);
    } else {
        // minisign's own BLAKE2b (libsodium's), well ahead of OpenSSL's.
        Blake2b::Stream blake2b;
        if (!blake2b.ok()) return out;
        const HashRead read = readThrough(file, gSignedReadLimit, progress, path,
                                          [&blake2b](const unsigned char* piece, size_t length) {
                                              blake2b.update(piece, length);
                                              return true;
                                          });
        if (read != HashRead::Done) return digestNotHad(read);
        const Blake2b::Digest hash = blake2b.finish();
        MdCtx ctx(EVP_MD_CTX_new());
        if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return out;
        out = verdict(EVP_DigestVerify(ctx.get(), signature.signature.data(), signature.signature.size(), hash.data(),
                                       hash.size()));
    }
    if (out.status == VerificationStatus::Success && !Minisign::trustedCommentHolds(signature, key.get())) {
        out = {VerificationStatus::SignatureInvalid, kSignatureInvalid};
    }
    // The signer line: the key, and what its owner wrote, which only a valid
    // signature vouches for.
    if (out.status == VerificationStatus::Success || out.status == VerificationStatus::SignatureInvalid) {
        out.detail = "Key number " + Minisign::keyNumberText(signature.keyNumber);
        if (out.status == VerificationStatus::Success && signature.hasTrustedComment) {
            out.detail += ", trusted comment: " + signature.trustedComment;
        }
    }
    return out;
}

// The data file as the OpenPGP library reads it, on the relay's second
// thread: the pieces the engine read, cut to the lengths the library asks
// for. Whether the library took the file to its end is kept for the engine.
class RelaySource : public OpenPgp::DataSource {
public:
    explicit RelaySource(PieceRelay& relay) : relay_(relay) {}

    bool read(unsigned char* buffer, size_t length, size_t& got) override {
        got = 0;
        if (length == 0 || ended_) return true;
        if (offset_ == length_) {
            offset_ = length_ = 0;
            if (!relay_.take(piece_, length_)) {
                // Closed: at the file's end, or because its reading failed.
                if (!relay_.reachedEnd()) return false;
                ended_ = true;
                return true;
            }
        }
        got = std::min(length, length_ - offset_);
        std::memcpy(buffer, piece_ + offset_, got);
        offset_ += got;
        return true;
    }

    bool readWhole() const { return ended_; }

private:
    PieceRelay& relay_;
    const unsigned char* piece_ = nullptr;
    size_t length_ = 0;
    size_t offset_ = 0;
    bool ended_ = false;
};

// The signer line for an OpenPGP verdict: the key that made the signature,
// and the user ID its owner bound to it.
std::string openPgpSigner(const OpenPgp::Result& result) {
    std::string line = result.fingerprint.empty() ? "Key ID " + result.keyId : "Key fingerprint " + result.fingerprint;
    if (!result.userId.empty()) line += ", user ID: " + result.userId;
    return line;
}

// An OpenPGP signature file with an OpenPGP key file. The library reads the
// keys and signatures from memory and the data through RelaySource; the
// verdict stands only when the whole, unchanged file was read.
VerificationOutput checkOpenPgp(platform::InputFile& file, const std::vector<unsigned char>& keyText,
                                const std::vector<unsigned char>& signature, const std::string& path,
                                Verifier::Progress* progress) {
    // Whether the signatures are whole, the library finds out as it checks.
    if (!OpenPgp::looksLikeSignature(signature)) return {VerificationStatus::KindsDiffer, kKindsDiffer};

    reachTestPoint(Verifier::TestSeam::Point::BeforeRead, path);
    platform::FileState before;
    const Start start = startReading(file, before);
    if (start == Start::OpenForWriting) return {VerificationStatus::FileOpenForWriting, kOpenForWriting};
    uint64_t size = 0;
    if (start != Start::Ready || !file.size(size)) return {VerificationStatus::FileError, kReadFailed};
    if (size > kSignedDataLimit) return {VerificationStatus::FileError, kTooLarge};

    // The library checks on the relay's second thread, while the engine
    // reads the data on this one.
    Watch watch(progress, size);
    OpenPgp::Result result;
    bool readWhole = false;
    PieceRelay relay([&keyText, &signature, &result, &readWhole](PieceRelay& self) {
        RelaySource source(self);
        result = OpenPgp::verify(keyText, signature, source);
        readWhole = source.readWhole();
    });
    if (!relay.started()) return {VerificationStatus::FileError, kReadFailed};
    const StreamOutcome read = readPieces(relay, file, gSignedReadLimit, watch);
    relay.finish();

    // The keys are read before the data.
    if (result.outcome == OpenPgp::Outcome::KeyUnusable) return {VerificationStatus::CryptoError, kKeyLoadFailed};
    // A read that failed or was stopped comes next: whatever the library
    // made of the signatures then (none read, say) is about part of a file.
    switch (read) {
        case StreamOutcome::Done:
        case StreamOutcome::Refused:  // the library had its answer, and read no further
            break;
        case StreamOutcome::Cancelled:
            return {VerificationStatus::Cancelled, kCancelled};
        case StreamOutcome::TooLong:
            return {VerificationStatus::FileError, kTooLarge};
        case StreamOutcome::ReadError:
            return {VerificationStatus::FileError, kReadFailed};
    }
    if (result.outcome == OpenPgp::Outcome::Damaged) return {VerificationStatus::SignatureDamaged, kOpenPgpDamaged};
    // A verdict stands only on the whole file, unchanged.
    if (result.outcome != OpenPgp::Outcome::AnotherKey) {
        if (!readWhole) return {VerificationStatus::FileError, kReadFailed};
        if (changedSince(file, before)) return {VerificationStatus::FileChanged, kFileChanged};
    }

    VerificationOutput out{VerificationStatus::CryptoError, kVerifyError};
    switch (result.outcome) {
        case OpenPgp::Outcome::Valid:
            out = {VerificationStatus::Success, kSignatureValid};
            break;
        case OpenPgp::Outcome::Invalid:
            out = {VerificationStatus::SignatureInvalid, kSignatureInvalid};
            break;
        case OpenPgp::Outcome::AnotherKey:
            return {VerificationStatus::SignedByAnotherKey,
                    signedByAnotherKey(result.fingerprint.empty() ? "key ID " + result.keyId
                                                                  : "fingerprint " + result.fingerprint)};
        case OpenPgp::Outcome::KeyExpired:
            out = {VerificationStatus::KeyExpired, kKeyExpired};
            break;
        case OpenPgp::Outcome::KeyRevoked:
            out = {VerificationStatus::KeyRevoked, kKeyRevoked};
            break;
        case OpenPgp::Outcome::HashRefused:
            out = {VerificationStatus::HashRefused, hashRefused(result.hash)};
            break;
        case OpenPgp::Outcome::SignatureExpired:
            out = {VerificationStatus::SignatureExpired, kSignatureExpired};
            break;
        case OpenPgp::Outcome::Failed:
        case OpenPgp::Outcome::Damaged:
        case OpenPgp::Outcome::KeyUnusable:
            return out;
    }
    out.detail = openPgpSigner(result);
    return out;
}

}  // namespace

namespace Verifier {

std::string computeHash(const std::string& path, const std::string& digestName, Progress* progress) {
    std::string digest;
    return hashFile(path, digestName, progress, digest) == HashRead::Done ? digest : "";
}

VerificationOutput verifyHash(const std::string& path, const std::string& expectedText, const std::string& digestName,
                              Progress* progress) {
    const Digest* digest = digestNamed(digestName);
    if (digest == nullptr) return {VerificationStatus::FileError, kReadFailed};
    // A verdict against the file needs a digest to hold it against: text
    // that is none is told so before the file is even opened.
    const PastedDigest expected = readPastedDigest(expectedText);
    if (const char* wrong = hashTextProblem(expected, static_cast<int32_t>(digest - kDigests))) {
        return {VerificationStatus::HashTextInvalid, wrong};
    }
    std::string computed;
    const HashRead read = hashFile(path, digest->opensslName, progress, computed);
    if (read != HashRead::Done) return digestNotHad(read);
    if (toLower(expected.digest) == computed) return {VerificationStatus::Success, kHashMatches, computed};
    return {VerificationStatus::HashMismatch, kHashMismatch, computed};
}

VerificationOutput verifySignature(const std::string& path, const std::string& signaturePath,
                                   const std::string& publicKeyPath, Progress* progress) {
    ErrorQueueCleaner cleaner;

    // Data file: opened once; every check is made on the open file, which is
    // the one then read, and none of its content is read yet.
    platform::InputFile file;
    uint64_t size = 0;
    if (!file.open(path) || !file.size(size)) return {VerificationStatus::FileError, kReadFailed};
    if (size > kSignedDataLimit) return {VerificationStatus::FileError, kTooLarge};

    std::vector<unsigned char> signature;
    if (!FileUtils::readFile(signaturePath, signature, kSignatureFileLimit)) {
        return {VerificationStatus::FileError, kSignatureReadFailed};
    }

    // Real public keys are a few KB; anything else is refused before parsing.
    std::vector<unsigned char> keyText;
    if (!FileUtils::readFile(publicKeyPath, keyText, kKeyFileLimit)) {
        return {VerificationStatus::FileError, kKeyOpenFailed};
    }

    // What the two files are decides the check; each kind of key goes only
    // with signatures of its own kind.
    Minisign::Signature minisignSignature;
    const Minisign::Read signatureKind = Minisign::readSignature(signature, minisignSignature);
    Minisign::PublicKey minisignKey;
    switch (Minisign::readPublicKey(keyText, minisignKey)) {
        case Minisign::Read::Done:
            if (signatureKind == Minisign::Read::Damaged) {
                return {VerificationStatus::SignatureDamaged, kSignatureDamaged};
            }
            if (signatureKind == Minisign::Read::Other) return {VerificationStatus::KindsDiffer, kKindsDiffer};
            return checkMinisign(file, minisignKey, minisignSignature, path, progress);
        case Minisign::Read::Damaged:
            return {VerificationStatus::CryptoError, kKeyLoadFailed};
        case Minisign::Read::Other:
            break;
    }
    if (OpenPgp::looksLikeKey(keyText)) {
        if (signatureKind != Minisign::Read::Other) return {VerificationStatus::KindsDiffer, kKindsDiffer};
        return checkOpenPgp(file, keyText, signature, path, progress);
    }

    Pkey key;
    {
        static const unsigned char kNoText = 0;
        Bio text(BIO_new_mem_buf(keyText.empty() ? &kNoText : keyText.data(), static_cast<int>(keyText.size())));
        if (text) key.reset(PEM_read_bio_PUBKEY(text.get(), nullptr, nullptr, nullptr));
    }
    if (!key) return {VerificationStatus::CryptoError, kKeyLoadFailed};
    // Raw signature bytes never read as a whole minisign or OpenPGP
    // signature; one that does is not for a PEM key.
    if (signatureKind == Minisign::Read::Done || OpenPgp::readSignature(signature) == OpenPgp::Read::Done) {
        return {VerificationStatus::KindsDiffer, kKindsDiffer};
    }
    return checkBytes(file, key.get(), signature, path, progress);
}

namespace TestSeam {
void setHook(Hook hook) { gTestHook = hook; }
void setReadLimits(uint64_t digestLimit, uint64_t signedDataLimit) {
    gHashReadLimit = digestLimit;
    gSignedReadLimit = signedDataLimit;
}
void restoreReadLimits() { setReadLimits(kHashSizeLimit, kSignedDataLimit); }
}  // namespace TestSeam

}  // namespace Verifier

std::string toLower(const std::string& text) {
    std::string lowered = text;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

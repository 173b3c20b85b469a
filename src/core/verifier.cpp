#include "verifier.h"
#include "verifier_seam.h"

#include "blake2b.h"
#include "checksum_list.h"
#include "digests.h"
#include "file_map.h"
#include "file_utils.h"
#include "hash_text.h"
#include "minisign.h"
#include "openpgp.h"
#include "openpgp_helper.h"
#include "owned.h"
#include "piece_relay.h"
#include "shown_text.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr uint64_t kHashSizeLimit = 64424509440ULL;       // 60 GiB
constexpr uint64_t kSignedDataLimit = 10737418240ULL;     // 10 GiB
constexpr uint64_t kSignatureFileLimit = 1048576;         // far above any real signature
constexpr uint64_t kKeyFileLimit = 1048576;               // far above any real public key
constexpr uint64_t kInMemoryLimit = 1048576;              // one-shot checks read this much whole
constexpr uint64_t kListFileLimit = 16777216;             // far above any publisher's checksum list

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
const char* const kListReadFailed = "Failed to read checksum list.";
const char* const kListTooLarge = "Checksum list too large: over 16 MiB.";
const char* const kKeyCannotSign = "Signed by a key that is not for signing: its owner marked it for other uses.";
const char* const kSignatureFromFuture = "Signature is dated in the future: it does not hold before that date.";
// For every kind of key: a secret key where the public one belongs.
const char* const kSecretKeyGiven = "Key file holds a secret key, which is never to be shared. Choose the public key.";
const char* const kClearSignedGiven = "Signature file is a cleartext-signed message, not a detached signature.";
const char* const kInlineSignedGiven = "Signature file is a signed message holding its data, not a detached signature.";

const char* const kNoFileChosen = "No file selected.";
const char* const kSwapped = "Key and signature are swapped.";
const char* const kSameFile = "File and signature are the same file.";

// What to do next, and why, on the line under each sentence that gives no
// verdict. A file that could not be read is named there instead, with the
// reason the system gave.
const char* const kChooseFileFirst = "Choose a file first.";
const char* const kSecretKeyNext =
    "A signature is checked with the signer's public key alone; the secret key is only for signing.";
const char* const kSwappedNext = "The key file holds a signature and the signature file a key: exchange the two.";
const char* const kSameFileNext =
    "Choose the file that was signed as the file to check, and its signature as the signature file.";
const char* const kNoSignatureNamed = "No signature file named: choose the signature that came with the file.";
const char* const kNoKeyNamed = "No public key file named: choose the signer's public key.";
const char* const kKeyLoadNext =
    "It holds no public key of a kind read here (PEM, OpenPGP, minisign, signify): choose the signer's public key.";
const char* const kKeyIsSignatureNext = "It holds a signature, not a key: choose the signer's public key.";
const char* const kVerifyErrorNext =
    "The key cannot check this signature, or the signature is not whole: choose the signer's key, "
    "or download the signature again.";
const char* const kFileChangedNext = "It was written to while it was read: check it again once it is complete.";
const char* const kOpenForWritingNext =
    "Nothing was read: check it again once the other program has finished writing it (a download, say).";
const char* const kCancelledNext = "Stopped before the end, so nothing was judged: verify again to check it.";
const char* const kKindsDifferNext =
    "OpenPGP, minisign, signify and raw signatures each need a public key of their own kind.";
const char* const kDamagedNext = "It was cut short or changed on the way: download the signature file again.";
const char* const kAnotherKeyNext = "The chosen key file does not hold the key that made this signature.";
const char* const kKeyExpiredNext = "Ask the publisher for a signature made with a current key.";
const char* const kKeyRevokedNext = "Look for the publisher's current key and a signature made with it.";
const char* const kHashRefusedNext = "Ask the publisher for a signature made with SHA-256 or a stronger hash.";
const char* const kSignatureExpiredNext = "Ask the publisher for a current signature.";
const char* const kKeyCannotSignNext =
    "A key marked for encryption or certification only vouches for no file: ask the publisher which key signs.";
const char* const kSignatureFromFutureNext =
    "Check the computer's clock; if it is right, the signature was dated wrongly: ask the publisher for a new one.";
const char* const kClearSignedNext =
    "It carries its own signed text: check it as the file to check, or as a checksum list on the Hash tab.";
const char* const kInlineSignedNext =
    "It holds the signed data itself, not a signature beside it: ask for the detached signature (.asc, .sig).";
const char* const kCheckerFailed = "The OpenPGP checker quorvanta-openpgp could not run or gave no answer.";
const char* const kTooMuchNext =
    "Such a file is built to keep a checker busy, or is not what it claims: ask the publisher for the file again.";
const char* const kCheckerFailedNext =
    "It is installed beside the program; reinstall the program if it is missing or damaged.";

// The sentences that name something. The key that made the signature, as
// its kind names keys: "key number …", "fingerprint …" or "key ID …".
std::string signedByAnotherKey(const std::string& key) {
    return "Signed by another key (" + key + "). Choose that signer's public key.";
}
// The hash the library refused, as it names it ("SHA1").
std::string hashRefused(const std::string& hash) {
    return "Signed with " + hash + ", a hash no longer accepted as safe.";
}
// A file past one of the OpenPGP checker's caps ("Key file holds more than
// 250 keys, more than real ones do. Nothing was checked."), the cap read from
// where the checker keeps it.
std::string tooMany(const char* subject, size_t cap, const char* things, const char* real) {
    return std::string(subject) + " more than " + std::to_string(cap) + " " + things + ", more than " + real +
           ". Nothing was checked.";
}
// The line for another file, named as the line names it.
std::string anotherFilesLine(const std::string& name) {
    return "This line is for " + name + ", not for the selected file.";
}
std::string anotherFilesLineNext(const std::string& name) {
    return "The selected file's digest is not this line's either: choose " + name +
           ", or paste the selected file's own line.";
}

VerificationOutput noFileChosen() { return {VerificationStatus::NoFileChosen, kNoFileChosen, kChooseFileFirst}; }
VerificationOutput cancelled() { return {VerificationStatus::Cancelled, kCancelled, kCancelledNext}; }
VerificationOutput fileChanged() { return {VerificationStatus::FileChanged, kFileChanged, kFileChangedNext}; }
VerificationOutput openForWriting() {
    return {VerificationStatus::FileOpenForWriting, kOpenForWriting, kOpenForWritingNext};
}
VerificationOutput verifyError() { return {VerificationStatus::CryptoError, kVerifyError, kVerifyErrorNext}; }
VerificationOutput kindsDiffer() { return {VerificationStatus::KindsDiffer, kKindsDiffer, kKindsDifferNext}; }

// A path for the line under a sentence: as the person gave it, without the
// whitespace around it.
std::string shownPath(const std::string& path) {
    const char* const kWhitespace = " \t\r\n\v\f";
    const size_t first = path.find_first_not_of(kWhitespace);
    if (first == std::string::npos) return "";
    return path.substr(first, path.find_last_not_of(kWhitespace) - first + 1);
}

// A file that could not be read: the sentence of its role, and under it the
// file as named and why.
VerificationOutput unreadable(VerificationStatus status, const char* sentence, const std::string& path,
                              const std::string& why) {
    return {status, sentence, shownPath(path) + ": " + why};
}
VerificationOutput dataUnreadable(const std::string& path, const std::string& why) {
    return unreadable(VerificationStatus::FileError, kReadFailed, path, why);
}
// Why the last open or read of file failed, in the program's words.
std::string faultOf(const platform::InputFile& file) { return FileUtils::faultText(file.failure()); }
// A file larger than the checks take, digests and signatures each.
std::string overDigestLimit() {
    return "Larger than the " + FileUtils::sizeText(kHashSizeLimit) + " that digests are computed for";
}
VerificationOutput tooLargeToSign(const std::string& path) {
    return {VerificationStatus::FileError, kTooLarge,
            shownPath(path) + ": Larger than the " + FileUtils::sizeText(kSignedDataLimit) +
                " that signatures are checked over"};
}
const char* const kMoreThanItsSize = "It holds more bytes than its size says";
const char* const kGrewWhileRead = "It grew while it was read";

// A checksum list's sentences and its line, each naming the list by its file name.
std::string listHasNoLine(const std::string& list, const std::string& file) {
    return list + " has no line for " + file + ".";
}
std::string listContradicts(const std::string& list, const ChecksumList::Match& match, const std::string& file) {
    return list + " contradicts itself: lines " + std::to_string(match.lineNumber) + " and " +
           std::to_string(match.otherLineNumber) + " give " + file + " different " +
           digestAt(match.digest.algorithm).label + " digests.";
}
std::string lineOfList(const std::string& list, uint64_t number) {
    return "Line " + std::to_string(number) + " of " + list;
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
    // While the OpenPGP helper works on keys and signatures.
    bool checking() {
        if (progress_ != nullptr && !stopped_ && !progress_->checking()) stopped_ = true;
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

enum class Opened { Yes, Failed, Cancelled };

// Opens the data file; an open that waits on its server (a stalled network or
// FUSE file) gives turns like the reads, and a stop ends it.
Opened openWatched(platform::InputFile& file, const std::string& path, Verifier::Progress* progress) {
    Watch watch(progress, 0);
    if (file.open(path, watch.readWait())) return Opened::Yes;
    return watch.stopped() ? Opened::Cancelled : Opened::Failed;
}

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
    return verifyError();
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
        if (!watch.start()) return cancelled();
        if (!FileUtils::readToEnd(file, kInMemoryLimit, bytes, watch.readWait())) {
            if (watch.stopped()) return cancelled();
            // No read failed: more came than the size it reported.
            const bool readFailed = file.failure().fault != platform::FileFault::None;
            return dataUnreadable(path, readFailed ? faultOf(file) : kMoreThanItsSize);
        }
        if (changedSince(file, before)) return fileChanged();
        if (!watch.advance(bytes.size()) || !watch.verifying()) return cancelled();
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
                return cancelled();
            case StreamOutcome::ReadError:
            case StreamOutcome::Refused:
                return dataUnreadable(path, faultOf(file));
            case StreamOutcome::TooLong:  // it grew after it was measured
                return dataUnreadable(path, kGrewWhileRead);
        }
    }
    if (!watch.verifying()) return cancelled();

    platform::ReadOnlyMap view;
    if (!view.map(file, size)) return dataUnreadable(path, "It could not be mapped into memory");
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
            return dataUnreadable(path, "It shrank, or its device failed, while it was checked");
        case platform::GuardOutcome::NotInstalled:
            return dataUnreadable(path, "Its reading could not be guarded against a fault");
    }
    // Bytes written into the file while it was read may or may not have been
    // seen (never, over a hole that reads as zeros).
    if (changedSince(file, before)) return fileChanged();
    // The same state, and yet bytes past the size it reports: a file system
    // whose size lags behind, and the check saw only the first part.
    uint64_t sizeAfter = 0;
    unsigned char probe = 0;
    if (!file.size(sizeAfter) || sizeAfter != size || file.readAt(&probe, 1, size) != 0) {
        return dataUnreadable(path, kMoreThanItsSize);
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
    if (start != Start::Ready || !file.size(size)) return HashRead::Failed;  // the file's failure says why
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

// The file's digest as lowercase hexadecimal text into digest; a failure
// says why, in the words shown after the file's name.
HashRead hashFile(const std::string& path, const std::string& digestName, Verifier::Progress* progress,
                  std::string& digest, std::string& why) {
    ErrorQueueCleaner cleaner;
    // Every check is made on the open file, which is the one then read.
    platform::InputFile file;
    switch (openWatched(file, path, progress)) {
        case Opened::Yes:
            break;
        case Opened::Cancelled:
            return HashRead::Cancelled;
        case Opened::Failed:
            why = faultOf(file);
            return HashRead::Failed;
    }
    uint64_t size = 0;
    if (!file.size(size)) {
        why = faultOf(file);
        return HashRead::Failed;
    }
    if (size > kHashSizeLimit) {
        why = overDigestLimit();
        return HashRead::Failed;
    }
    const EVP_MD* md = EVP_get_digestbyname(digestName.c_str());
    if (md == nullptr) {
        why = "No digest is named " + digestName;
        return HashRead::Failed;
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const HashRead read = digestFile(file, md, gHashReadLimit, progress, path, value, length);
    // A file that grew past the limit is one that cannot be read.
    if (read == HashRead::TooLong) {
        why = kGrewWhileRead;
        return HashRead::Failed;
    }
    if (read == HashRead::Failed) {
        why = file.failure().fault != platform::FileFault::None ? faultOf(file) : "Its digest could not be computed";
    }
    if (read == HashRead::Done) digest = toHex(value, length);
    return read;
}

// The answer for a file whose reading through a digest did not end; read is
// not Done, and why is what a failed read said.
VerificationOutput digestNotHad(HashRead read, const std::string& path, const std::string& why) {
    switch (read) {
        case HashRead::Cancelled:
            return cancelled();
        case HashRead::Changed:
            return fileChanged();
        case HashRead::TooLong:
            return dataUnreadable(path, kGrewWhileRead);
        case HashRead::OpenForWriting:
            return openForWriting();
        case HashRead::Done:
        case HashRead::Failed:
            break;
    }
    return dataUnreadable(path, why);
}

// Checks signature over the open file's bytes with key, the part of a check
// that every kind of key whose signature is over the bytes themselves shares.
VerificationOutput checkBytes(platform::InputFile& file, EVP_PKEY* key, const std::vector<unsigned char>& signature,
                              const std::string& path, Verifier::Progress* progress) {
    // A key that cannot verify at all (X25519, for one) fails here; that is
    // no verdict against the file.
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) {
        return verifyError();
    }

    reachTestPoint(Verifier::TestSeam::Point::BeforeRead, path);
    platform::FileState before;
    const Start start = startReading(file, before);
    if (start == Start::OpenForWriting) return openForWriting();
    if (start != Start::Ready) return dataUnreadable(path, faultOf(file));
    // The file may have grown since it was measured, while the key was read.
    uint64_t size = 0;
    if (!file.size(size)) return dataUnreadable(path, faultOf(file));
    if (size > kSignedDataLimit) return tooLargeToSign(path);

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
            return cancelled();
        case StreamOutcome::ReadError:
            return dataUnreadable(path, faultOf(file));
        case StreamOutcome::TooLong:
            return tooLargeToSign(path);
        case StreamOutcome::Refused:
            return verifyError();
    }
    if (changedSince(file, before)) return fileChanged();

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
                signedByAnotherKey("key number " + Minisign::keyNumberText(signature.keyNumber)), kAnotherKeyNext};
    }
    Pkey key = Minisign::toPkey(publicKey);
    if (!key) return {VerificationStatus::CryptoError, kKeyLoadFailed, kKeyLoadNext};

    VerificationOutput out = verifyError();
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
        if (read != HashRead::Done) {
            if (read == HashRead::TooLong) return tooLargeToSign(path);
            return digestNotHad(read, path, faultOf(file));
        }
        const Blake2b::Digest hash = blake2b.finish();
        MdCtx ctx(EVP_MD_CTX_new());
        if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return out;
        out = verdict(EVP_DigestVerify(ctx.get(), signature.signature.data(), signature.signature.size(), hash.data(),
                                       hash.size()));
    }
    if (out.status == VerificationStatus::Success && !Minisign::trustedCommentHolds(signature, key.get())) {
        out = {VerificationStatus::SignatureInvalid, kSignatureInvalid};
    }
    // The signer line: the key itself (its number alone could be copied
    // beside any key), and what its owner wrote, which only a valid
    // signature vouches for.
    if (out.status == VerificationStatus::Success || out.status == VerificationStatus::SignatureInvalid) {
        out.detail = "Public key " + Minisign::publicKeyLine(publicKey) + ", key number " +
                     Minisign::keyNumberText(signature.keyNumber);
        if (out.status == VerificationStatus::Success && signature.hasTrustedComment) {
            out.detail += ", trusted comment: " + ShownText::fromFile(signature.trustedComment);
        }
    }
    return out;
}

// The signer lines for an OpenPGP verdict: for each key that made a
// signature, the primary key's fingerprint, which publishers print, and the
// user ID its owner bound to it, then on a line of its own (one line would
// not fit the window) the fingerprint of the subkey that signed; five
// signers at most, then how many more.
std::string openPgpSigners(const OpenPgp::Result& result) {
    constexpr size_t kShown = 5;
    std::string lines;
    for (size_t i = 0; i < result.signers.size() && i < kShown; ++i) {
        const OpenPgp::Signer& signer = result.signers[i];
        if (i > 0) lines += '\n';
        lines += signer.fingerprint.empty() ? "Key ID " + signer.keyId : "Key fingerprint " + signer.fingerprint;
        if (!signer.userId.empty()) lines += ", user ID: " + ShownText::fromFile(signer.userId);
        if (!signer.subkeyFingerprint.empty()) lines += "\n  signed by subkey " + signer.subkeyFingerprint;
    }
    if (result.signers.size() > kShown) lines += "\nand " + std::to_string(result.signers.size() - kShown) + " more";
    return lines;
}

// What a signature file of the family that is no detached signature is.
VerificationOutput notDetached(OpenPgp::Unusable kind) {
    switch (kind) {
        case OpenPgp::Unusable::ClearSigned:
            return {VerificationStatus::ClearSignedGiven, kClearSignedGiven, kClearSignedNext};
        case OpenPgp::Unusable::InlineSigned:
            return {VerificationStatus::InlineSignedGiven, kInlineSignedGiven, kInlineSignedNext};
        case OpenPgp::Unusable::SecretKey:
        case OpenPgp::Unusable::None:
            break;
    }
    return kindsDiffer();
}

// The data file handed to the OpenPGP helper in pieces as it is read, the
// watch's turns coming between pieces and while the helper is busy. Refused:
// the helper answered before the data's end, and takes no more.
StreamOutcome sendFile(OpenPgp::Helper& helper, platform::InputFile& file, uint64_t limit, Watch& watch,
                       OpenPgp::Helper::Step& step) {
    if (!watch.start()) return StreamOutcome::Cancelled;
    std::vector<unsigned char> piece(PieceRelay::kPieceSize);
    const OpenPgp::Helper::Turn turn = [&watch]() { return watch.stillWanted(); };
    uint64_t total = 0;
    for (;;) {
        const long long n = file.readPiece(piece.data(), piece.size(), watch.readWait());
        if (n == platform::kReadGivenUp) return StreamOutcome::Cancelled;
        if (n < 0) return StreamOutcome::ReadError;
        total += static_cast<uint64_t>(n);
        if (total > limit) return StreamOutcome::TooLong;
        if (n > 0) step = helper.send(piece.data(), static_cast<size_t>(n), turn);
        if (step == OpenPgp::Helper::Step::Stopped) return StreamOutcome::Cancelled;
        if (step != OpenPgp::Helper::Step::WantsData) return StreamOutcome::Refused;
        if (static_cast<size_t>(n) < piece.size()) return StreamOutcome::Done;
        if (!watch.advance(static_cast<uint64_t>(n))) return StreamOutcome::Cancelled;
    }
}

// An OpenPGP signature file with an OpenPGP key file, checked by the helper
// program: it gets the keys and signatures, then the data as the engine reads
// it; the verdict stands only when the whole, unchanged file was read.
VerificationOutput checkOpenPgp(platform::InputFile& file, const std::vector<unsigned char>& keyText,
                                const std::vector<unsigned char>& signature, const std::string& path,
                                Verifier::Progress* progress) {
    // Whether the signatures are whole, the library finds out as it checks;
    // a binary message is a signed one holding its data only if it says so.
    if (!OpenPgp::looksLikeSignature(signature) && !OpenPgp::looksLikeMessage(signature)) {
        return notDetached(OpenPgp::unusableKind(signature));
    }

    reachTestPoint(Verifier::TestSeam::Point::BeforeRead, path);
    platform::FileState before;
    const Start start = startReading(file, before);
    if (start == Start::OpenForWriting) return openForWriting();
    uint64_t size = 0;
    if (start != Start::Ready || !file.size(size)) return dataUnreadable(path, faultOf(file));
    if (size > kSignedDataLimit) return tooLargeToSign(path);

    // The helper reads and checks the keys first, and asks for the data only
    // then; the file is read while it hashes what came before.
    Watch watch(progress, size);
    const OpenPgp::Helper::Turn checking = [&watch]() { return watch.checking(); };
    OpenPgp::Helper helper;
    OpenPgp::Helper::Step step = helper.begin({OpenPgp::Exchange::Ask::Verify, keyText, signature}, checking);
    StreamOutcome read = StreamOutcome::Refused;
    if (step == OpenPgp::Helper::Step::WantsData) {
        read = sendFile(helper, file, gSignedReadLimit, watch, step);
        if (read == StreamOutcome::Done) step = helper.finish(checking);
    }
    if (step == OpenPgp::Helper::Step::Stopped || watch.stopped()) return cancelled();
    // A read that failed comes first: whatever the library made of the
    // signatures then is about part of a file.
    switch (read) {
        case StreamOutcome::Done:
        case StreamOutcome::Refused:  // the helper had its answer, and read no further
            break;
        case StreamOutcome::Cancelled:
            return cancelled();
        case StreamOutcome::TooLong:
            return tooLargeToSign(path);
        case StreamOutcome::ReadError:
            return dataUnreadable(path, faultOf(file));
    }
    if (step != OpenPgp::Helper::Step::Answered) {
        return {VerificationStatus::CheckerFailed, kCheckerFailed, kCheckerFailedNext};
    }
    const OpenPgp::Result& result = helper.answer().result;
    switch (result.outcome) {
        case OpenPgp::Outcome::KeyUnusable:
            return {VerificationStatus::CryptoError, kKeyLoadFailed, kKeyLoadNext};
        case OpenPgp::Outcome::TooManySignatures:
            return {VerificationStatus::TooMuchToCheck, tooMany("Signature file holds", OpenPgp::kMostSignatures,
                                                                 "signatures", "real ones do"),
                    kTooMuchNext};
        case OpenPgp::Outcome::TooManyKeys:
            return {VerificationStatus::TooMuchToCheck,
                    tooMany("Key file holds", OpenPgp::kMostKeys, "keys", "real ones do"), kTooMuchNext};
        case OpenPgp::Outcome::TooManyUserIds:
            return {VerificationStatus::TooMuchToCheck,
                    tooMany("A key in the key file has", OpenPgp::kMostUserIds, "user IDs", "real keys do"),
                    kTooMuchNext};
        case OpenPgp::Outcome::Damaged:
            return {VerificationStatus::SignatureDamaged, kOpenPgpDamaged, kDamagedNext};
        case OpenPgp::Outcome::InlineSigned:
            return notDetached(OpenPgp::Unusable::InlineSigned);
        default:
            break;
    }
    // A verdict stands only on the whole file, unchanged.
    if (result.outcome != OpenPgp::Outcome::AnotherKey) {
        if (!helper.answer().readWhole) return dataUnreadable(path, "The OpenPGP library stopped before its end");
        if (changedSince(file, before)) return fileChanged();
    }

    VerificationOutput out = verifyError();
    switch (result.outcome) {
        case OpenPgp::Outcome::Valid:
            out = {VerificationStatus::Success, kSignatureValid};
            break;
        case OpenPgp::Outcome::Invalid:
            out = {VerificationStatus::SignatureInvalid, kSignatureInvalid};
            break;
        case OpenPgp::Outcome::AnotherKey: {
            const OpenPgp::Signer named = result.signers.empty() ? OpenPgp::Signer{} : result.signers.front();
            return {VerificationStatus::SignedByAnotherKey,
                    signedByAnotherKey(named.fingerprint.empty() ? "key ID " + named.keyId
                                                                 : "fingerprint " + named.fingerprint),
                    kAnotherKeyNext};
        }
        // No verdict, yet about a key of the key file: the signer lines name
        // it, and what to do follows on a line of its own.
        case OpenPgp::Outcome::KeyExpired:
            return {VerificationStatus::KeyExpired, kKeyExpired, openPgpSigners(result) + '\n' + kKeyExpiredNext};
        case OpenPgp::Outcome::KeyRevoked:
            return {VerificationStatus::KeyRevoked, kKeyRevoked, openPgpSigners(result) + '\n' + kKeyRevokedNext};
        case OpenPgp::Outcome::HashRefused:
            return {VerificationStatus::HashRefused, hashRefused(result.hash),
                    openPgpSigners(result) + '\n' + kHashRefusedNext};
        case OpenPgp::Outcome::SignatureExpired:
            return {VerificationStatus::SignatureExpired, kSignatureExpired,
                    openPgpSigners(result) + '\n' + kSignatureExpiredNext};
        case OpenPgp::Outcome::KeyCannotSign:
            return {VerificationStatus::KeyCannotSign, kKeyCannotSign,
                    openPgpSigners(result) + '\n' + kKeyCannotSignNext};
        case OpenPgp::Outcome::SignatureFromFuture:
            return {VerificationStatus::SignatureFromFuture, kSignatureFromFuture,
                    openPgpSigners(result) + '\n' + kSignatureFromFutureNext};
        case OpenPgp::Outcome::Failed:
        case OpenPgp::Outcome::InlineSigned:
        case OpenPgp::Outcome::Damaged:
        case OpenPgp::Outcome::KeyUnusable:
        case OpenPgp::Outcome::TooManySignatures:
        case OpenPgp::Outcome::TooManyKeys:
        case OpenPgp::Outcome::TooManyUserIds:
            return out;
    }
    out.detail = openPgpSigners(result);
    return out;
}

// The key file's text as a PEM public key, or empty.
Pkey pemPublicKey(const std::vector<unsigned char>& text) {
    static const unsigned char kNoText = 0;
    Bio bio(BIO_new_mem_buf(text.empty() ? &kNoText : text.data(), static_cast<int>(text.size())));
    return Pkey(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// A PEM block of any private key: PKCS #8 ("PRIVATE KEY", "ENCRYPTED
// PRIVATE KEY"), the older RSA, EC and DSA forms, OpenSSH's. Told from its
// armor line; the key itself is never read.
bool holdsPemPrivateKey(const std::vector<unsigned char>& text) {
    const std::string body(text.begin(), text.end());
    for (size_t begin = body.find("-----BEGIN "); begin != std::string::npos;
         begin = body.find("-----BEGIN ", begin + 1)) {
        const size_t lineEnd = body.find_first_of("\r\n", begin);
        const std::string line = body.substr(begin, lineEnd == std::string::npos ? std::string::npos : lineEnd - begin);
        if (line.size() >= 16 && line.compare(line.size() - 16, 16, "PRIVATE KEY-----") == 0) return true;
    }
    return false;
}

// Secret keys of every kind the key field might be given; one sentence
// answers them all.
bool holdsSecretKey(const std::vector<unsigned char>& keyText) {
    return Minisign::isSecretKey(keyText) || holdsPemPrivateKey(keyText) ||
           OpenPgp::unusableKind(keyText) == OpenPgp::Unusable::SecretKey;
}

// For telling swapped files apart: a file that is a signature of a kind
// that can be recognised, and one that is a public key.
bool holdsSignature(const std::vector<unsigned char>& bytes) {
    Minisign::Signature signature;
    return Minisign::readSignature(bytes, signature) == Minisign::Read::Done || OpenPgp::looksLikeSignature(bytes);
}
bool holdsPublicKey(const std::vector<unsigned char>& bytes) {
    Minisign::PublicKey key;
    if (Minisign::readPublicKey(bytes, key) == Minisign::Read::Done || OpenPgp::looksLikeKey(bytes)) return true;
    const Pkey pem = pemPublicKey(bytes);
    ERR_clear_error();
    return static_cast<bool>(pem);
}

}  // namespace

namespace Verifier {

std::string computeHash(const std::string& path, const std::string& digestName, Progress* progress,
                        std::string* why) {
    std::string digest, reason;
    const HashRead read = hashFile(path, digestName, progress, digest, reason);
    if (read == HashRead::Done) return digest;
    if (why != nullptr) *why = digestNotHad(read, path, reason).detail;
    return "";
}

VerificationOutput verifyHash(const std::string& path, const std::string& expectedText, const std::string& digestName,
                              Progress* progress) {
    if (path.empty()) return noFileChosen();
    const Digest* digest = digestNamed(digestName);
    if (digest == nullptr) return dataUnreadable(path, "No digest is named " + digestName);
    // A verdict against the file needs a digest to hold it against: text
    // that is none is told so before the file is even opened.
    const PastedDigest expected = readPastedDigest(expectedText);
    const int32_t row = static_cast<int32_t>(digest - kDigests);
    if (const char* wrong = hashTextProblem(expected, row)) {
        return {VerificationStatus::HashTextInvalid, wrong, hashTextNextStep(expected, row)};
    }
    std::string computed, why;
    const HashRead read = hashFile(path, digest->opensslName, progress, computed, why);
    if (read != HashRead::Done) return digestNotHad(read, path, why);
    if (toLower(expected.digest) == computed) return {VerificationStatus::Success, kHashMatches, computed};
    // Nothing says this file was modified when the line was another's: a
    // renamed copy that matches is still green, anything else has no verdict.
    const std::string otherFile = lineForAnotherFile(expected, path);
    if (!otherFile.empty()) {
        return {VerificationStatus::LineForAnotherFile, anotherFilesLine(otherFile), anotherFilesLineNext(otherFile)};
    }
    return {VerificationStatus::HashMismatch, kHashMismatch, computed};
}

VerificationOutput verifyList(const std::string& path, const std::string& listPath, Progress* progress) {
    std::vector<unsigned char> text;
    switch (FileUtils::readFileWithin(listPath, text, kListFileLimit)) {
        case FileUtils::ReadResult::Done:
            break;
        case FileUtils::ReadResult::TooLarge:
            return {VerificationStatus::FileError, kListTooLarge};
        case FileUtils::ReadResult::Failed:
            return {VerificationStatus::FileError, kListReadFailed};
    }
    const std::string list = fileNameOfPath(listPath);
    const std::string file = fileNameOfPath(path);
    // A path that ends in a separator names a folder, no file to find a line for.
    if (file.empty()) return {VerificationStatus::FileError, kReadFailed};

    const ChecksumList::Match match = ChecksumList::findLine(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), file, list);
    switch (match.found) {
        case ChecksumList::Found::Line:
            break;
        case ChecksumList::Found::NoLine:
            return {VerificationStatus::ListHasNoLine, listHasNoLine(list, file)};
        case ChecksumList::Found::Contradicts:
            return {VerificationStatus::ListContradicts, listContradicts(list, match, file)};
        case ChecksumList::Found::NoDigest:
            return {VerificationStatus::HashTextInvalid, hashTextProblem(match.digest, match.digest.algorithm),
                    lineOfList(list, match.lineNumber)};
    }
    const Digest& digest = digestAt(match.digest.algorithm);
    VerificationOutput out = verifyHash(path, match.digest.digest, digest.opensslName, progress);
    const std::string taken = lineOfList(list, match.lineNumber) + ": " + digest.label;
    out.detail = out.detail.empty() ? taken : taken + '\n' + out.detail;
    return out;
}

VerificationOutput verifySignature(const std::string& path, const std::string& signaturePath,
                                   const std::string& publicKeyPath, Progress* progress) {
    ErrorQueueCleaner cleaner;
    if (path.empty()) return noFileChosen();

    // Data file: opened once; every check is made on the open file, which is
    // the one then read, and none of its content is read yet.
    platform::InputFile file;
    switch (openWatched(file, path, progress)) {
        case Opened::Yes:
            break;
        case Opened::Cancelled:
            return cancelled();
        case Opened::Failed:
            return dataUnreadable(path, faultOf(file));
    }
    uint64_t size = 0;
    if (!file.size(size)) return dataUnreadable(path, faultOf(file));
    if (size > kSignedDataLimit) return tooLargeToSign(path);

    // The signature and key files wait as the data file does: a stalled
    // open or read of either gives turns, and a stop ends it.
    Watch smallFiles(progress, 0);
    if (shownPath(signaturePath).empty()) {
        return {VerificationStatus::FileError, kSignatureReadFailed, kNoSignatureNamed};
    }
    platform::InputFile signatureFile;
    std::vector<unsigned char> signature;
    std::string why;
    if (!signatureFile.open(FileUtils::resolveTypedPath(signaturePath), smallFiles.readWait())) {
        if (smallFiles.stopped()) return cancelled();
        return unreadable(VerificationStatus::FileError, kSignatureReadFailed, signaturePath, faultOf(signatureFile));
    }
    // The signature stands apart from what it signs; the one file as both
    // is a slip in choosing them, whatever it holds.
    if (signatureFile.sameFileAs(file)) return {VerificationStatus::SameFile, kSameFile, kSameFileNext};
    if (FileUtils::readOpenFile(signatureFile, signature, kSignatureFileLimit, &why, smallFiles.readWait()) !=
        FileUtils::ReadResult::Done) {
        if (smallFiles.stopped()) return cancelled();
        return unreadable(VerificationStatus::FileError, kSignatureReadFailed, signaturePath, why);
    }

    // Real public keys are a few KB; anything else is refused before parsing.
    if (shownPath(publicKeyPath).empty()) return {VerificationStatus::FileError, kKeyOpenFailed, kNoKeyNamed};
    std::vector<unsigned char> keyText;
    if (!FileUtils::readFile(FileUtils::resolveTypedPath(publicKeyPath), keyText, kKeyFileLimit, &why,
                             smallFiles.readWait())) {
        if (smallFiles.stopped()) return cancelled();
        return unreadable(VerificationStatus::FileError, kKeyOpenFailed, publicKeyPath, why);
    }
    // Said before anything else about the key, and without a byte of it.
    if (holdsSecretKey(keyText)) return {VerificationStatus::SecretKeyGiven, kSecretKeyGiven, kSecretKeyNext};
    const bool keyIsSignature = holdsSignature(keyText);
    if (keyIsSignature && holdsPublicKey(signature)) {
        return {VerificationStatus::KeyAndSignatureSwapped, kSwapped, kSwappedNext};
    }
    const VerificationOutput keyLoadFailed{VerificationStatus::CryptoError, kKeyLoadFailed,
                                           keyIsSignature ? kKeyIsSignatureNext : kKeyLoadNext};

    // What the two files are decides the check; each kind of key goes only
    // with signatures of its own kind.
    Minisign::Signature minisignSignature;
    const Minisign::Read signatureKind = Minisign::readSignature(signature, minisignSignature);
    Minisign::PublicKey minisignKey;
    switch (Minisign::readPublicKey(keyText, minisignKey)) {
        case Minisign::Read::Done:
            if (signatureKind == Minisign::Read::Damaged) {
                return {VerificationStatus::SignatureDamaged, kSignatureDamaged, kDamagedNext};
            }
            if (signatureKind == Minisign::Read::Other) return kindsDiffer();
            return checkMinisign(file, minisignKey, minisignSignature, path, progress);
        case Minisign::Read::Damaged:
            return keyLoadFailed;
        case Minisign::Read::Other:
            break;
    }
    if (OpenPgp::looksLikeKey(keyText)) {
        if (signatureKind != Minisign::Read::Other) return kindsDiffer();
        return checkOpenPgp(file, keyText, signature, path, progress);
    }
    Pkey key = pemPublicKey(keyText);
    if (!key) return keyLoadFailed;
    // Raw signature bytes never read as a whole minisign or OpenPGP
    // signature; one that does is not for a PEM key. Only bytes that start
    // like an OpenPGP signature are given to the helper to read.
    if (signatureKind == Minisign::Read::Done) return kindsDiffer();
    Watch watch(progress, 0);
    OpenPgp::Read openPgpKind = OpenPgp::Read::Other;
    switch (OpenPgp::readSignature(signature, [&watch]() { return watch.checking(); }, openPgpKind)) {
        case OpenPgp::Helper::Step::Answered:
            break;
        case OpenPgp::Helper::Step::Stopped:
            return cancelled();
        default:
            return {VerificationStatus::CheckerFailed, kCheckerFailed, kCheckerFailedNext};
    }
    if (openPgpKind == OpenPgp::Read::Done) return kindsDiffer();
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

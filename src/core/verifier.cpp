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
#include "openpgp_armor.h"
#include "openpgp_helper.h"
#include "owned.h"
#include "pem_key.h"
#include "piece_relay.h"
#include "signature_kinds.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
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
const char* const kListSignatureInvalid = "Checksum list signature invalid. The list may have been tampered with.";
const char* const kListCarriesSignature = "Checksum list carries its own signature.";
const char* const kListSameFile = "Checksum list and signature are the same file.";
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
    "It carries its own signature: choose it as the file to check with no signature file, or as a checksum list "
    "on the Hash tab.";
const char* const kListSignatureInvalidNext =
    "No digest was compared: the list is not the one its signer signed. Download the list and its signature again.";
const char* const kListCarriesSignatureNext =
    "It is cleartext-signed: leave the list's signature field empty, and the key checks the signature inside it.";
const char* const kListSameFileNext =
    "Choose the list's signature as the signature: the list's name with .gpg, .asc, .sig, .sign or .minisig.";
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
// Under a red verdict: the key the signature was checked against. A
// signature that does not hold shows nothing of who made it, so the line
// says what was tried, never who signed.
std::string checkedAgainst(std::string keyLines) {
    if (!keyLines.empty()) keyLines[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(keyLines[0])));
    return "Checked against " + keyLines;
}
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

// A file that could not be read: the sentence of its role, and under it the
// file as named and why.
VerificationOutput unreadable(VerificationStatus status, const char* sentence, const std::string& path,
                              const std::string& why) {
    return {status, sentence, FileUtils::asGiven(path) + ": " + why};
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
            FileUtils::asGiven(path) + ": Larger than the " + FileUtils::sizeText(kSignedDataLimit) +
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
// Under a verdict from a list whose signature nobody asked to check.
std::string listNotChecked(const std::string& list) {
    return "The signature of " + list + " was not checked: no public key was named for it.";
}
// A key named for a list without its signature: the file beside the list
// that may be it, if there is one.
std::string noListSignature(const std::string& listPath) {
    const std::string list = fileNameOfPath(FileUtils::asGiven(listPath));
    const std::string beside = fileNameOfPath(ChecksumList::signatureBeside(FileUtils::resolveTypedPath(listPath)));
    return "No signature file named for " + list +
           (beside.empty() ? ": choose the one that came with it." : ": " + beside + " lies beside it, choose it.");
}

Verifier::TestSeam::Hook gTestHook = nullptr;
// What the reading loop holds a file to: the program's limits, lowered only
// by a test through the seam.
uint64_t gHashReadLimit = kHashSizeLimit;
uint64_t gSignedReadLimit = kSignedDataLimit;

void reachTestPoint(Verifier::TestSeam::Point point, const std::string& path) {
    if (gTestHook != nullptr) gTestHook(point, path);
}

// The caller's progress, told about the reading of the data file and asked
// whether to go on: between pieces, and while a read waits. Without a caller
// nothing is asked, and reads are left to wait undisturbed.
class Watch : public PieceWatch {
public:
    Watch(Verifier::Progress* progress, uint64_t total) : progress_(progress), total_(total) {}

    // What readPiece is given: nothing when nobody is watching.
    platform::ReadWait* readWait() override { return progress_ != nullptr ? this : nullptr; }

    // The first turn, before any byte is read.
    bool start() override { return stillWanted(); }
    // After each piece read.
    bool advance(uint64_t bytes) override {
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

VerificationOutput verdict(int result) {
    if (result == 1) return {VerificationStatus::Success, kSignatureValid};
    if (result == 0) return {VerificationStatus::SignatureInvalid, kSignatureInvalid};
    return verifyError();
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
    Pem::OneShotCall call{ctx, signature.data(), signature.size(), &kNoBytes, 0};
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
        return verdict(Pem::runOneShot(&call));
    }

    // Someone is watching: the file is first read through once, in pieces,
    // so that the waiting for the disk or the network happens where progress
    // is shown and a stop is heard. OpenSSL's one call then reads the mapping
    // from the page cache.
    if (watch.readWait() != nullptr) {
        switch (relayFile(file, size, watch, [](const unsigned char*, size_t) { return true; })) {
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
    switch (platform::runGuarded(view.data(), view.length(), Pem::runOneShot, &call, &result)) {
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
    switch (relayFile(file, limit, watch, update)) {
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
    DigestStream stream(digestName);
    if (!stream.ok()) {
        why = "No digest is named " + digestName;
        return HashRead::Failed;
    }
    HashRead read = readThrough(file, gHashReadLimit, progress, path, [&stream](const unsigned char* piece,
                                                                             size_t length) {
        return stream.update(piece, length);
    });
    if (read == HashRead::Done && (digest = stream.finish()).empty()) read = HashRead::Failed;
    // A file that grew past the limit is one that cannot be read.
    if (read == HashRead::TooLong) {
        why = kGrewWhileRead;
        return HashRead::Failed;
    }
    if (read == HashRead::Failed) {
        why = file.failure().fault != platform::FileFault::None ? faultOf(file) : "Its digest could not be computed";
    }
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

// The bytes a signature is checked over: the data file, opened once and
// read in pieces while the caller's progress watches, or bytes the engine
// holds already, read whole (a checksum list, whose signature must be over
// exactly the bytes its line is then found in). Each check takes either
// through the same path; path names the data in sentences.
struct SignedData {
    platform::InputFile* file;               // read in pieces, or
    const std::vector<unsigned char>* held;  // read whole
    platform::InputFile* origin;             // the open file the data is, or came from
    std::string path;
    Verifier::Progress* progress;

    const unsigned char* bytes() const {
        static const unsigned char kNoBytes = 0;
        return held->empty() ? &kNoBytes : held->data();
    }
};

// Checks signature over the data's bytes with key, the part of a check that
// every kind of key whose signature is over the bytes themselves shares.
VerificationOutput checkBytes(SignedData& data, EVP_PKEY* key, const std::vector<unsigned char>& signature) {
    // A key that cannot verify at all (X25519, for one) fails here; that is
    // no verdict against the file.
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) {
        return verifyError();
    }
    if (data.held != nullptr) {
        return verdict(
            EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.bytes(), data.held->size()));
    }

    platform::InputFile& file = *data.file;
    const std::string& path = data.path;
    reachTestPoint(Verifier::TestSeam::Point::BeforeRead, path);
    platform::FileState before;
    const Start start = startReading(file, before);
    if (start == Start::OpenForWriting) return openForWriting();
    if (start != Start::Ready) return dataUnreadable(path, faultOf(file));
    // The file may have grown since it was measured, while the key was read.
    uint64_t size = 0;
    if (!file.size(size)) return dataUnreadable(path, faultOf(file));
    if (size > kSignedDataLimit) return tooLargeToSign(path);

    Watch watch(data.progress, size);
    if (Pem::verifiesInOneShot(key)) return verifyOneShot(ctx.get(), file, size, before, signature, path, watch);

    EVP_MD_CTX* c = ctx.get();
    const StreamOutcome streamed =
        relayFile(file, gSignedReadLimit, watch, [c](const unsigned char* piece, size_t length) {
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
// key numbers agree, the signature holds over the data (or over its
// BLAKE2b-512, for minisign's prehashed form), and the trusted comment is the
// one its signer signed: a comment changed since is as bad as changed data.
VerificationOutput checkMinisign(SignedData& data, const Minisign::PublicKey& publicKey,
                                 const Minisign::Signature& signature) {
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
        out = checkBytes(data, key.get(), bytes);
    } else {
        // minisign's own BLAKE2b (libsodium's), well ahead of OpenSSL's.
        Blake2b::Stream blake2b;
        if (!blake2b.ok()) return out;
        const auto update = [&blake2b](const unsigned char* piece, size_t length) {
            blake2b.update(piece, length);
            return true;
        };
        if (data.held != nullptr) {
            update(data.bytes(), data.held->size());
        } else {
            const HashRead read = readThrough(*data.file, gSignedReadLimit, data.progress, data.path, update);
            if (read == HashRead::TooLong) return tooLargeToSign(data.path);
            if (read != HashRead::Done) return digestNotHad(read, data.path, faultOf(*data.file));
        }
        const Blake2b::Digest hash = blake2b.finish();
        out = verdict(Minisign::holdsOverHash(signature, key.get(), hash.data(), hash.size()));
    }
    if (out.status == VerificationStatus::Success && !Minisign::trustedCommentHolds(signature, key.get())) {
        out = {VerificationStatus::SignatureInvalid, kSignatureInvalid};
    }
    if (out.status == VerificationStatus::Success) out.detail = Minisign::signerLine(publicKey, signature, true);
    if (out.status == VerificationStatus::SignatureInvalid) {
        out.detail = checkedAgainst(Minisign::signerLine(publicKey, signature, false));
    }
    return out;
}

// What a signature file of the family that is no detached signature is.
VerificationOutput notDetached(OpenPgp::Unusable kind) {
    switch (kind) {
        case OpenPgp::Unusable::ClearSigned:
            return {VerificationStatus::ClearSignedGiven, kClearSignedGiven, kClearSignedNext};
        case OpenPgp::Unusable::InlineSigned:
            return {VerificationStatus::InlineSignedGiven, kInlineSignedGiven, kInlineSignedNext};
        default:
            break;
    }
    return kindsDiffer();
}

// The helper's outcome as the window shows it: the one mapping from what
// the library found to a status, its sentence and the signer lines, for
// detached signatures and cleartext-signed messages alike.
VerificationOutput openPgpVerdict(const OpenPgp::Result& result) {
    const std::string signers = OpenPgp::signerLines(result);
    switch (result.outcome) {
        case OpenPgp::Outcome::Valid:
            return {VerificationStatus::Success, kSignatureValid, signers};
        case OpenPgp::Outcome::Invalid:
            return {VerificationStatus::SignatureInvalid, kSignatureInvalid, checkedAgainst(signers)};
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
            return {VerificationStatus::KeyExpired, kKeyExpired, signers + '\n' + kKeyExpiredNext};
        case OpenPgp::Outcome::KeyRevoked:
            return {VerificationStatus::KeyRevoked, kKeyRevoked, signers + '\n' + kKeyRevokedNext};
        case OpenPgp::Outcome::HashRefused:
            return {VerificationStatus::HashRefused, hashRefused(result.hash), signers + '\n' + kHashRefusedNext};
        case OpenPgp::Outcome::SignatureExpired:
            return {VerificationStatus::SignatureExpired, kSignatureExpired, signers + '\n' + kSignatureExpiredNext};
        case OpenPgp::Outcome::KeyCannotSign:
            return {VerificationStatus::KeyCannotSign, kKeyCannotSign, signers + '\n' + kKeyCannotSignNext};
        case OpenPgp::Outcome::SignatureFromFuture:
            return {VerificationStatus::SignatureFromFuture, kSignatureFromFuture,
                    signers + '\n' + kSignatureFromFutureNext};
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
        case OpenPgp::Outcome::Failed:
            break;
    }
    return verifyError();
}

// An OpenPGP signature file with an OpenPGP key file, checked by the helper
// program: it gets the keys and signatures, then the data; for a file the
// engine reads it while the helper hashes what came before, and the verdict
// stands only when the whole, unchanged file was read.
VerificationOutput checkOpenPgp(SignedData& data, const std::vector<unsigned char>& keyText,
                                const std::vector<unsigned char>& signature) {
    // Whether the signatures are whole, the library finds out as it checks;
    // a binary message is a signed one holding its data only if it says so.
    if (!OpenPgp::looksLikeSignature(signature) && !OpenPgp::looksLikeMessage(signature)) {
        return notDetached(OpenPgp::unusableKind(signature));
    }
    uint64_t size = data.held != nullptr ? data.held->size() : 0;
    platform::FileState before;
    if (data.file != nullptr) {
        reachTestPoint(Verifier::TestSeam::Point::BeforeRead, data.path);
        const Start start = startReading(*data.file, before);
        if (start == Start::OpenForWriting) return openForWriting();
        if (start != Start::Ready || !data.file->size(size)) return dataUnreadable(data.path, faultOf(*data.file));
        if (size > kSignedDataLimit) return tooLargeToSign(data.path);
    }

    // The helper reads and checks the keys first, and asks for the data only then.
    Watch watch(data.progress, size);
    const OpenPgp::Helper::Turn checking = [&watch]() { return watch.checking(); };
    OpenPgp::Exchange::Answer answer;
    StreamOutcome read = StreamOutcome::Done;
    const OpenPgp::Helper::Step step =
        data.held != nullptr
            ? OpenPgp::checkInMemory(keyText, signature, *data.held, checking, answer)
            : OpenPgp::check({OpenPgp::Exchange::Ask::Verify, keyText, signature},
                             [&](const OpenPgp::Send& send) {
                                 read = readInPieces(*data.file, gSignedReadLimit, watch, send);
                                 return read == StreamOutcome::Done;
                             },
                             checking, [&watch]() { return watch.stillWanted(); }, answer);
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
            return tooLargeToSign(data.path);
        case StreamOutcome::ReadError:
            return dataUnreadable(data.path, faultOf(*data.file));
    }
    if (step != OpenPgp::Helper::Step::Answered) {
        return {VerificationStatus::CheckerFailed, kCheckerFailed, kCheckerFailedNext};
    }
    // A verdict stands only on the whole data, unchanged.
    if (!OpenPgp::judgedWithoutData(answer.result.outcome)) {
        if (!answer.readWhole) return dataUnreadable(data.path, "The OpenPGP library stopped before its end");
        if (data.file != nullptr && changedSince(*data.file, before)) return fileChanged();
    }
    return openPgpVerdict(answer.result);
}

// The answers for pairs of files that get no check.
VerificationOutput secretKeyGiven() { return {VerificationStatus::SecretKeyGiven, kSecretKeyGiven, kSecretKeyNext}; }
VerificationOutput keyLoadFailed(bool keyIsSignature) {
    return {VerificationStatus::CryptoError, kKeyLoadFailed, keyIsSignature ? kKeyIsSignatureNext : kKeyLoadNext};
}

// The check a key file and a signature file get over the data: what the two
// files are decides it. The Signature tab's and a checksum list's alike.
VerificationOutput checkSignature(SignedData& data, const std::vector<unsigned char>& keyText,
                                  const std::vector<unsigned char>& signature) {
    SignatureKinds::Files files;
    switch (SignatureKinds::pair(keyText, signature, files)) {
        case SignatureKinds::Pairing::SecretKey:
            return secretKeyGiven();
        case SignatureKinds::Pairing::Swapped:
            return {VerificationStatus::KeyAndSignatureSwapped, kSwapped, kSwappedNext};
        case SignatureKinds::Pairing::KeyUnloadable:
            return keyLoadFailed(files.keyIsSignature);
        case SignatureKinds::Pairing::SignatureDamaged:
            return {VerificationStatus::SignatureDamaged, kSignatureDamaged, kDamagedNext};
        case SignatureKinds::Pairing::KindsDiffer:
            return kindsDiffer();
        case SignatureKinds::Pairing::Minisign:
            return checkMinisign(data, files.minisignKey, files.minisignSignature);
        case SignatureKinds::Pairing::OpenPgp:
            return checkOpenPgp(data, keyText, signature);
        case SignatureKinds::Pairing::Pem:
            break;
    }
    // Raw signature bytes never read as a whole OpenPGP signature either;
    // only bytes that start like one are given to the helper to read.
    Watch watch(data.progress, 0);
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
    return checkBytes(data, files.pemKey.get(), signature);
}

// A message that carries its own signature (cleartext-signed, as Debian's
// InRelease or a signed checksum list) checked with the key file, which only
// an OpenPGP key can do; with no key, the helper gives its signed text alone.
// The answer, with that text, in answer.
VerificationOutput checkCarried(const std::vector<unsigned char>* keyText, const std::vector<unsigned char>& message,
                                Verifier::Progress* progress, OpenPgp::Exchange::Answer& answer) {
    SignatureKinds::Files files;
    switch (keyText != nullptr ? SignatureKinds::pairCarried(*keyText, files) : SignatureKinds::Pairing::OpenPgp) {
        case SignatureKinds::Pairing::OpenPgp:
            break;
        case SignatureKinds::Pairing::SecretKey:
            return secretKeyGiven();
        case SignatureKinds::Pairing::KindsDiffer:
            return kindsDiffer();
        default:
            return keyLoadFailed(files.keyIsSignature);
    }
    Watch watch(progress, 0);
    switch (OpenPgp::checkClearSigned(keyText != nullptr ? *keyText : std::vector<unsigned char>(), message,
                                      [&watch]() { return watch.checking(); }, answer)) {
        case OpenPgp::Helper::Step::Answered:
            return openPgpVerdict(answer.result);
        case OpenPgp::Helper::Step::Stopped:
            return cancelled();
        default:
            return {VerificationStatus::CheckerFailed, kCheckerFailed, kCheckerFailedNext};
    }
}

// A small file read whole for its role, as typed: false with the role's
// sentence, and under it the path and why, when it cannot be. The open file
// in file, for telling it from others.
bool readNamed(const std::string& typed, uint64_t limit, const char* sentence, Watch& watch,
               platform::InputFile& file, std::vector<unsigned char>& bytes, VerificationOutput& failed) {
    std::string why;
    if (!file.open(FileUtils::resolveTypedPath(typed), watch.readWait())) {
        why = faultOf(file);
    } else {
        const FileUtils::ReadResult read = FileUtils::readOpenFile(file, bytes, limit, &why, watch.readWait());
        if (read == FileUtils::ReadResult::Done) return true;
        // The list says which: too large, or unreadable.
        if (read == FileUtils::ReadResult::TooLarge && sentence == kListReadFailed) sentence = kListTooLarge;
    }
    failed = watch.stopped() ? cancelled() : unreadable(VerificationStatus::FileError, sentence, typed, why);
    return false;
}

// The data file read whole, when it is small enough to be a message that
// carries its own signature, as one unchanged version of it; a larger one is
// left unread (bytes empty). False with the answer when it cannot be read.
bool readCarrier(SignedData& data, std::vector<unsigned char>& bytes, VerificationOutput& failed) {
    platform::InputFile& file = *data.file;
    uint64_t size = 0;
    if (!file.size(size) || size > kListFileLimit) return true;
    reachTestPoint(Verifier::TestSeam::Point::BeforeRead, data.path);
    platform::FileState before;
    const Start start = startReading(file, before);
    Watch watch(data.progress, 0);
    std::string why;
    if (start != Start::Ready) {
        failed = start == Start::OpenForWriting ? openForWriting() : dataUnreadable(data.path, faultOf(file));
    } else if (FileUtils::readOpenFile(file, bytes, kListFileLimit, &why, watch.readWait()) !=
               FileUtils::ReadResult::Done) {
        failed = watch.stopped() ? cancelled() : dataUnreadable(data.path, why);
    } else if (changedSince(file, before)) {
        failed = fileChanged();
    } else {
        return true;
    }
    return false;
}

// What a tab asks of the signature over its data, and how the check went.
struct Asked {
    Asked(const std::string& signature, const std::string& key) : signaturePath(signature), publicKeyPath(key) {}
    std::string signaturePath, publicKeyPath;
    // A list's: with no key named nothing is checked, and in its own words
    // the answers for no signature named and for the list named as its own.
    bool forList = false;
    // Afterwards: whether a signature was checked (or the answer is about
    // one), and a carried message's signed text.
    bool checked = true;
    std::string signedText;
};

// The signature the two paths name for the data, checked over it: a file
// beside the data, or, with none named or the data named as its own, the
// one the data carries (a cleartext-signed message).
VerificationOutput checkNamedSignature(SignedData& data, Asked& asked, Watch& watch) {
    platform::InputFile signatureFile, keyFile;
    std::vector<unsigned char> signature, keyText, whole;
    const std::vector<unsigned char>& carrier = data.held != nullptr ? *data.held : whole;
    VerificationOutput failed;
    const bool signatureNamed = !FileUtils::asGiven(asked.signaturePath).empty();
    if (signatureNamed && !signatureFile.open(FileUtils::resolveTypedPath(asked.signaturePath), watch.readWait())) {
        if (watch.stopped()) return cancelled();
        return unreadable(VerificationStatus::FileError, kSignatureReadFailed, asked.signaturePath,
                          faultOf(signatureFile));
    }
    const bool own = !signatureNamed || signatureFile.sameFileAs(*data.origin);
    if (own && data.held == nullptr && !readCarrier(data, whole, failed)) return failed;
    const bool carried = OpenPgp::unusableKind(carrier) == OpenPgp::Unusable::ClearSigned;
    const bool keyNamed = !FileUtils::asGiven(asked.publicKeyPath).empty();
    if (own && !carried) {
        // The signature stands apart from what it signs; the one file as
        // both is a slip in choosing them, whatever it holds.
        if (signatureNamed) {
            return {VerificationStatus::SameFile, asked.forList ? kListSameFile : kSameFile,
                    asked.forList ? kListSameFileNext : kSameFileNext};
        }
        asked.checked = keyNamed || !asked.forList;
        if (!asked.checked) return {};
        return {VerificationStatus::FileError, kSignatureReadFailed,
                asked.forList ? noListSignature(data.path) : kNoSignatureNamed};
    }
    if (!own) {
        if (carried) return {VerificationStatus::ListCarriesSignature, kListCarriesSignature, kListCarriesSignatureNext};
        std::string why;
        if (FileUtils::readOpenFile(signatureFile, signature, kSignatureFileLimit, &why, watch.readWait()) !=
            FileUtils::ReadResult::Done) {
            if (watch.stopped()) return cancelled();
            return unreadable(VerificationStatus::FileError, kSignatureReadFailed, asked.signaturePath, why);
        }
    }
    // Real public keys are a few KB; anything else is refused before parsing.
    if (!keyNamed) {
        // A list's signature with no key: its signed text alone, unchecked.
        asked.checked = !(asked.forList && own);
        if (asked.checked) return {VerificationStatus::FileError, kKeyOpenFailed, kNoKeyNamed};
    } else if (!readNamed(asked.publicKeyPath, kKeyFileLimit, kKeyOpenFailed, watch, keyFile, keyText, failed)) {
        return failed;
    }
    if (!carried) return checkSignature(data, keyText, signature);
    OpenPgp::Exchange::Answer answer;
    const VerificationOutput out = checkCarried(keyNamed ? &keyText : nullptr, carrier, data.progress, answer);
    asked.signedText = answer.signedText;
    // Without a key every signature is another key's: only its text was asked for.
    asked.checked = keyNamed || out.status != VerificationStatus::SignedByAnotherKey;
    return out;
}

// The list's line for the file, read and found as verifyList reads and
// finds it; its signature checked as asked (with no key named, not at all).
// False with the answer when there is no line to compare with, and then the
// file is not read.
bool listLineFor(const std::string& path, const std::string& listPath, Asked& asked, Verifier::Progress* progress,
                 ChecksumList::Match& match, std::string& taken, VerificationOutput& stop) {
    const std::string list = fileNameOfPath(FileUtils::asGiven(listPath));
    const std::string file = fileNameOfPath(path);
    if (path.empty()) return (stop = noFileChosen(), false);
    Watch smallFiles(progress, 0);
    platform::InputFile listFile;
    std::vector<unsigned char> bytes;
    if (!readNamed(listPath, kListFileLimit, kListReadFailed, smallFiles, listFile, bytes, stop)) return false;
    // A path that ends in a separator names a folder, no file to find a line for.
    if (file.empty()) return (stop = {VerificationStatus::FileError, kReadFailed}, false);

    // The signature is checked over exactly the bytes read, before any line
    // of them is used.
    SignedData data{nullptr, &bytes, &listFile, listPath, progress};
    asked.forList = true;
    const VerificationOutput signature = checkNamedSignature(data, asked, smallFiles);
    if (asked.checked && signature.status == VerificationStatus::SignatureInvalid) {
        stop = {VerificationStatus::ListSignatureInvalid, kListSignatureInvalid,
                signature.detail.empty() ? kListSignatureInvalidNext
                                         : signature.detail + '\n' + kListSignatureInvalidNext};
        return false;
    }
    if (asked.checked && signature.status != VerificationStatus::Success) return (stop = signature, false);
    const bool carried = OpenPgp::unusableKind(bytes) == OpenPgp::Unusable::ClearSigned;
    const std::string text = carried ? asked.signedText : std::string(bytes.begin(), bytes.end());
    if (asked.checked) {
        // A raw signature's key has no signer line: its file names it.
        asked.signedText = signature.detail.empty() ? list + " is signed by the key in " +
                                                          fileNameOfPath(FileUtils::asGiven(asked.publicKeyPath)) + "."
                                                    : list + " is signed by:\n" + signature.detail;
    }

    // A line is numbered as the list's file holds it, signed or not.
    match = ChecksumList::findLine(text, file, list);
    const size_t before = carried ? OpenPgp::linesBeforeSignedText(bytes) : 0;
    match.lineNumber += match.lineNumber > 0 ? before : 0;
    match.otherLineNumber += match.otherLineNumber > 0 ? before : 0;
    switch (match.found) {
        case ChecksumList::Found::Line:
            taken = lineOfList(list, match.lineNumber) + ": " + digestAt(match.digest.algorithm).label;
            return true;
        case ChecksumList::Found::NoLine:
            stop = {VerificationStatus::ListHasNoLine, listHasNoLine(list, file)};
            break;
        case ChecksumList::Found::Contradicts:
            stop = {VerificationStatus::ListContradicts, listContradicts(list, match, file)};
            break;
        case ChecksumList::Found::NoDigest:
            stop = {VerificationStatus::HashTextInvalid, hashTextProblem(match.digest, match.digest.algorithm),
                    lineOfList(list, match.lineNumber)};
            break;
    }
    return false;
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

VerificationOutput verifyList(const std::string& path, const std::string& listPath, const std::string& publicKeyPath,
                              const std::string& signaturePath, Progress* progress) {
    ErrorQueueCleaner cleaner;
    Asked asked(signaturePath, publicKeyPath);
    ChecksumList::Match match;
    std::string detail;
    VerificationOutput out;
    if (!listLineFor(path, listPath, asked, progress, match, detail, out)) return out;
    out = verifyHash(path, match.digest.digest, digestAt(match.digest.algorithm).opensslName, progress);
    if (!out.detail.empty()) detail += '\n' + out.detail;
    // A verdict says how far the list itself was vouched for.
    if (out.status == VerificationStatus::Success || out.status == VerificationStatus::HashMismatch) {
        detail += '\n' + (asked.checked ? asked.signedText : listNotChecked(fileNameOfPath(FileUtils::asGiven(listPath))));
    }
    out.detail = detail;
    return out;
}

VerificationOutput findListLine(const std::string& path, const std::string& listPath, Progress* progress) {
    ErrorQueueCleaner cleaner;
    Asked asked("", "");
    ChecksumList::Match match;
    std::string taken;
    VerificationOutput out;
    if (!listLineFor(path, listPath, asked, progress, match, taken, out)) return out;
    return {VerificationStatus::Success, taken, toLower(match.digest.digest)};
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
    SignedData data{&file, nullptr, &file, path, progress};
    Asked asked(signaturePath, publicKeyPath);
    return checkNamedSignature(data, asked, smallFiles);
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

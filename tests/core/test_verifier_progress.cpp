// The verification engine's progress: what every kind of check reports while
// it reads, a stop asked for at any of those moments, and reads that stall
// (through the read seam, and on a real FUSE file where one can be mounted).

#include "file_map_seam.h"
#include "minisign_files.h"
#include "owned.h"
#include "skip.h"
#include "temp_dir.h"
#include "verifier.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const char* const kCancelled = "Verification cancelled.";
const char* const kHashMatches = "Hash matches. File integrity verified.";
const char* const kSignatureValid = "Signature valid. File is authentic.";
const char* const kSignatureInvalid = "Signature invalid. File may have been tampered with.";
constexpr size_t kMiB = 1048576;

std::string patterned(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 12345u;
    for (char& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

std::string sha256Of(const std::string& bytes) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), value, &length, EVP_sha256(), nullptr), 1);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[value[i] >> 4];
        text += digits[value[i] & 15];
    }
    return text;
}

// What a check told its progress, and when to ask it to stop.
class Recorder : public Verifier::Progress {
public:
    struct Call {
        bool verifying;
        uint64_t done, total;
    };
    // Stop at this call (counted from 0, reading and verifying alike); -1 never.
    int stopAt = -1;
    std::vector<Call> calls;

    bool reading(uint64_t done, uint64_t total) override {
        // A turn that repeats the last count came while a read, or a write
        // to the OpenPGP helper, waited (a loaded machine, a slow helper
        // under wine): how many come depends on the machine, so they are
        // counted apart and never stopped at.
        if (!calls.empty() && !calls.back().verifying && calls.back().done == done) {
            ++waits;
            return true;
        }
        return record({false, done, total});
    }
    bool verifying() override { return record({true, 0, 0}); }
    // The OpenPGP helper's turns are counted apart: their number depends on
    // how fast the helper is.
    bool checking() override {
        ++checks;
        return true;
    }
    int checks = 0, waits = 0;

private:
    bool record(const Call& call) {
        calls.push_back(call);
        return static_cast<int>(calls.size()) - 1 != stopAt;
    }
};

Pkey generateKey(const char* type) {
    Pkey key(std::string(type) == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048))
                                         : EVP_PKEY_Q_keygen(nullptr, nullptr, type));
    EXPECT_TRUE(key) << type;
    return key;
}

std::string sign(EVP_PKEY* key, const std::string& data) {
    MdCtx ctx(EVP_MD_CTX_new());
    size_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key), 1);
    EXPECT_EQ(EVP_DigestSign(ctx.get(), nullptr, &length, bytes, data.size()), 1);
    std::string signature(length, '\0');
    EXPECT_EQ(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&signature[0]), &length, bytes, data.size()),
              1);
    signature.resize(length);
    return signature;
}

std::string writePublicKey(const std::string& path, EVP_PKEY* key) {
    Bio bio(BIO_new_file(path.c_str(), "w"));
    EXPECT_EQ(PEM_write_bio_PUBKEY(bio.get(), key), 1);
    return path;
}

// One check of each kind over a file of its own: a digest, a streamed
// signature, Ed25519 and Ed448 over a file read whole into memory and over
// one mapped, minisign's prehashed form, whose BLAKE2b-512 is streamed, and
// OpenPGP, read by the library through a callback.
struct Kind {
    const char* name;
    size_t size;
    bool oneShot;
    const char* verdict;
    std::function<VerificationOutput(Verifier::Progress*)> check;
};

class EngineProgress : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rsa() = generateKey("RSA");
        ed25519() = generateKey("ED25519");
        ed448() = generateKey("ED448");
    }
    static void TearDownTestSuite() {
        rsa().reset();
        ed25519().reset();
        ed448().reset();
    }
    static Pkey& rsa() {
        static Pkey k;
        return k;
    }
    static Pkey& ed25519() {
        static Pkey k;
        return k;
    }
    static Pkey& ed448() {
        static Pkey k;
        return k;
    }
    void TearDown() override { platform::TestSeam::setReadHook(nullptr); }

    Kind signedKind(const char* name, EVP_PKEY* key, size_t size, bool oneShot) {
        const std::string content = patterned(size);
        const std::string data = dir.write(std::string(name) + ".bin", content);
        const std::string signature = dir.write(std::string(name) + ".sig", sign(key, content));
        const std::string publicKey = writePublicKey(dir.file(std::string(name) + ".pem"), key);
        return {name, size, oneShot, kSignatureValid, [=](Verifier::Progress* progress) {
                    return Verifier::verifySignature(data, signature, publicKey, progress);
                }};
    }

    Kind minisignKind(const char* name, size_t size) {
        const std::string content = patterned(size);
        const std::string data = dir.write(std::string(name) + ".bin", content);
        const std::string signature =
            dir.write(std::string(name) + ".minisig", minisign_files::signatureText(ed25519().get(), content, true));
        const std::string publicKey =
            dir.write(std::string(name) + ".pub", minisign_files::publicKeyText(ed25519().get()));
        return {name, size, false, kSignatureValid, [=](Verifier::Progress* progress) {
                    return Verifier::verifySignature(data, signature, publicKey, progress);
                }};
    }

    // An OpenPGP signature over the fixtures' data.txt, judged over a file of
    // its own: invalid there, but read to the end through the library's
    // read callback all the same.
    Kind openPgpKind(const char* name, size_t size) {
        const std::string data = dir.write(std::string(name) + ".bin", patterned(size));
        const std::string folder = QV_TESTS_DIR "/fixtures/known_answers/openpgp/";
        return {name, size, false, kSignatureInvalid, [=](Verifier::Progress* progress) {
                    return Verifier::verifySignature(data, folder + "data-rsa.sig", folder + "rsa.asc", progress);
                }};
    }

    std::vector<Kind> kinds() {
        const std::string content = patterned(5 * kMiB + 7);
        const std::string data = dir.write("digest.bin", content);
        const std::string expected = sha256Of(content);
        return {
            {"digest", content.size(), false, kHashMatches,
             [=](Verifier::Progress* progress) { return Verifier::verifyHash(data, expected, "SHA256", progress); }},
            signedKind("streamed", rsa().get(), 4 * kMiB + 3, false),
            signedKind("ed25519-whole", ed25519().get(), 1000, true),
            signedKind("ed448-mapped", ed448().get(), 3 * kMiB + 100, true),
            minisignKind("minisign-prehashed", 4 * kMiB + 9),
            openPgpKind("openpgp", 3 * kMiB + 5),
        };
    }

    TempDir dir;
};

// Every kind reports from 0 to its whole size, in order, against the size,
// and the kinds that hand OpenSSL the whole file say so once, after reading.
TEST_F(EngineProgress, EveryKindReportsItsReadingToTheEnd) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Recorder recorder;
        const VerificationOutput out = kind.check(&recorder);
        EXPECT_EQ(out.message, kind.verdict);
        ASSERT_GE(recorder.calls.size(), 2u);
        EXPECT_EQ(recorder.calls.front().done, 0u);
        uint64_t last = 0;
        int verifying = 0;
        for (const Recorder::Call& call : recorder.calls) {
            if (call.verifying) {
                ++verifying;
                continue;
            }
            EXPECT_EQ(verifying, 0) << "read reported after the verifying call";
            EXPECT_EQ(call.total, kind.size);
            EXPECT_GE(call.done, last);
            last = call.done;
        }
        // The last piece is short and ends the loop; every piece before it
        // was reported.
        EXPECT_GE(last + kMiB, kind.size);
        EXPECT_EQ(verifying, kind.oneShot ? 1 : 0);
        if (kind.oneShot) {
            EXPECT_TRUE(recorder.calls.back().verifying);
        }
    }
}

// A stop at the first turn, in the middle and (for the one-shot kinds) at
// the verifying call: Cancelled with its sentence, never a verdict.
TEST_F(EngineProgress, StopAtAnyTurnIsCancelled) {
    for (const Kind& kind : kinds()) {
        Recorder all;
        kind.check(&all);
        const int turns = static_cast<int>(all.calls.size());
        for (const int stopAt : {0, turns / 2, turns - 1}) {
            SCOPED_TRACE(std::string(kind.name) + " stopped at turn " + std::to_string(stopAt) + " of " +
                         std::to_string(turns));
            Recorder recorder;
            recorder.stopAt = stopAt;
            const VerificationOutput out = kind.check(&recorder);
            EXPECT_EQ(out.status, VerificationStatus::Cancelled);
            EXPECT_EQ(out.message, kCancelled);
            EXPECT_EQ(static_cast<int>(recorder.calls.size()), stopAt + 1) << "asked again after a stop";
            EXPECT_EQ(ERR_peek_error(), 0UL);
        }
    }
}

TEST_F(EngineProgress, StoppedDigestIsNoDigest) {
    const std::string data = dir.write("data", patterned(3 * kMiB));
    Recorder recorder;
    recorder.stopAt = 1;
    EXPECT_EQ(Verifier::computeHash(data, "SHA256", &recorder), "");
    EXPECT_EQ(Verifier::computeHash(data, "SHA256"), sha256Of(patterned(3 * kMiB)));
}

#ifndef _WIN32
// A read that stalls: the seam sleeps before the first read of the data
// file, as a read asleep on a server would, and fails with EINTR if the sleep
// is interrupted. Only the stall timer can interrupt it.
std::string gStalledPath;
int gStalls = 0;
int gInterrupted = 0;
constexpr long kStallSeconds = 5;

int stallFirstRead(intptr_t native) {
    struct stat opened, stalled;
    if (gStalls > 0 || ::fstat(static_cast<int>(native), &opened) != 0 ||
        ::stat(gStalledPath.c_str(), &stalled) != 0 || opened.st_ino != stalled.st_ino) {
        return 0;
    }
    struct timespec left = {kStallSeconds, 0};
    if (::nanosleep(&left, &left) == 0) {
        ++gStalls;
        return 0;  // the stall is over; this read goes ahead
    }
    ++gInterrupted;
    return EINTR;
}

// Turns asked for while the first piece had not arrived.
class StallWatcher : public Verifier::Progress {
public:
    bool goOn = true;
    int turnsWhileStalled = 0;
    bool reading(uint64_t done, uint64_t) override {
        if (done == 0 && gInterrupted > 0) ++turnsWhileStalled;
        if (turnsWhileStalled == 0) return true;
        // Going on, the stall ends after three turns; otherwise the first
        // turn in it stops the check.
        if (goOn && turnsWhileStalled >= 3) gStalls = 1;
        return goOn;
    }
    bool verifying() override { return true; }
    bool checking() override { return true; }
};

TEST_F(EngineProgress, StalledReadGivesTurnsAndResumesOrIsCancelled) {
    for (const Kind& kind : kinds()) {
        for (const bool goOn : {true, false}) {
            SCOPED_TRACE(std::string(kind.name) + (goOn ? ", going on" : ", cancelled"));
            gStalledPath = dir.file(std::string(kind.name) + ".bin");
            gStalls = 0;
            gInterrupted = 0;
            platform::TestSeam::setReadHook(stallFirstRead);
            StallWatcher watcher;
            watcher.goOn = goOn;
            const auto started = std::chrono::steady_clock::now();
            const VerificationOutput out = kind.check(&watcher);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            platform::TestSeam::setReadHook(nullptr);
            EXPECT_GE(gInterrupted, 1) << "the stalled read was never interrupted";
            EXPECT_LT(seconds, kStallSeconds) << "the check waited the stall out";
            if (goOn) {
                EXPECT_GE(watcher.turnsWhileStalled, 3);
                EXPECT_EQ(out.message, kind.verdict) << "resumed reads must judge every byte";
            } else {
                EXPECT_EQ(watcher.turnsWhileStalled, 1);
                EXPECT_EQ(out.status, VerificationStatus::Cancelled);
                EXPECT_EQ(out.message, kCancelled);
            }
        }
    }
}

// A caller whose turn takes its time, as a window's slow frame does: the
// first turn after a read sleeps a quarter of a second, and counts it when
// something interrupted the sleep.
class SlowTurns : public Verifier::Progress {
public:
    int interrupted = 0;
    bool reading(uint64_t, uint64_t) override { return nap(); }
    bool verifying() override { return nap(); }
    bool checking() override { return nap(); }

private:
    bool nap() {
        if (++turns_ != 2) return true;
        struct timespec left = {0, 250000000};
        if (::nanosleep(&left, nullptr) != 0) ++interrupted;
        return true;
    }
    int turns_ = 0;
};

// The stall timer runs only inside a read: it never interrupts the caller's
// own calls during its turn (the window's drawing), however long it takes.
TEST_F(EngineProgress, ATurnIsNeverInterrupted) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        SlowTurns turns;
        EXPECT_EQ(kind.check(&turns).message, kind.verdict);
        EXPECT_EQ(turns.interrupted, 0);
    }
}

// Without a progress to give turns to, nothing interrupts a read: qv-verify
// and other callers see the file's reads exactly as the system gives them.
TEST_F(EngineProgress, WithoutProgressNoReadIsInterrupted) {
    const std::string content = patterned(2 * kMiB);
    gStalledPath = dir.write("quiet", content);
    gStalls = 0;
    gInterrupted = 0;
    platform::TestSeam::setReadHook([](intptr_t) {
        struct timespec nap = {0, 300000000};
        if (::nanosleep(&nap, nullptr) != 0) ++gInterrupted;
        return 0;
    });
    EXPECT_EQ(Verifier::computeHash(gStalledPath, "SHA256"), sha256Of(content));
    EXPECT_EQ(gInterrupted, 0);
}

// A real FUSE file whose first read sleeps. The stall timer's signal makes
// the kernel send the server an interrupt only for a file read directly (not
// through the page cache, where the read waits for the page and only a
// fatal signal ends that wait); a server that answers it with EINTR lets the
// stalled read be cancelled. Any other stall holds the read until the server
// answers, and the answer is still judged whole.
class FuseStall : public EngineProgress {
protected:
    void SetUp() override {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) QV_SKIP() << "no /dev/fuse";
        if (std::system("/usr/bin/python3 -c 'import fuse' 2>/dev/null") != 0) QV_SKIP() << "no python3-fuse";
    }
    void TearDown() override {
        if (server_ > 0) {
            // Detached even while a read is held; the server then ends.
            ::umount2(mountPoint().c_str(), MNT_DETACH);
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
        EngineProgress::TearDown();
    }
    std::string mountPoint() const { return dir.file("mnt"); }

    // Mounts a server with one file, slow.bin, whose first read sleeps for
    // sleepSeconds; false when it cannot be mounted here.
    bool mount(const char* mode, size_t size, double sleepSeconds) {
        std::filesystem::create_directory(mountPoint());
        const std::string script = std::string(QV_TESTS_DIR) + "/support/stalling_fuse.py";
        server_ = ::fork();
        if (server_ == 0) {
            const std::string sizeText = std::to_string(size), sleepText = std::to_string(sleepSeconds);
            ::execl("/usr/bin/python3", "python3", script.c_str(), mountPoint().c_str(), sizeText.c_str(),
                    sleepText.c_str(), mode, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            struct stat st;
            if (::stat((mountPoint() + "/slow.bin").c_str(), &st) == 0 && st.st_size == static_cast<off_t>(size)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    pid_t server_ = -1;
};

// Asks to stop after the first turn while a read waits.
class Canceller : public Verifier::Progress {
public:
    int turns = 0;
    bool reading(uint64_t done, uint64_t) override { return done > 0 || ++turns < 2; }
    bool verifying() override { return true; }
    bool checking() override { return true; }
};

TEST_F(FuseStall, ServerThatHonoursInterruptsIsCancelled) {
    if (!mount("honour", 3 * kMiB, 30)) QV_SKIP() << "cannot mount a FUSE file here";
    Canceller canceller;
    const auto started = std::chrono::steady_clock::now();
    // Any whole digest: the check is stopped before there is one to compare.
    const VerificationOutput out =
        Verifier::verifyHash(mountPoint() + "/slow.bin", std::string(64, '0'), "SHA256", &canceller);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(out.status, VerificationStatus::Cancelled);
    EXPECT_EQ(out.message, kCancelled);
    EXPECT_GE(canceller.turns, 2);
    EXPECT_LT(seconds, 10.0);
}

// Every file of a check waits like the data file's reads: a stalled read of
// the signature or key file, and a stalled open of any of the files, is
// stopped at the first turn.
TEST_F(FuseStall, StalledOpenOrSmallFileReadIsCancelled) {
    const std::string fixtures = QV_TESTS_DIR "/fixtures/known_answers/";
    enum class Stalled { DigestedFile, SignedFile, Signature, Key };
    const struct {
        const char* which;
        const char* mode;
        Stalled stalled;
    } cases[] = {
        {"signature read", "honour", Stalled::Signature},
        {"key read", "honour", Stalled::Key},
        {"digested file opened", "open", Stalled::DigestedFile},
        {"signed file opened", "open", Stalled::SignedFile},
        {"signature opened", "open", Stalled::Signature},
        {"key opened", "open", Stalled::Key},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        if (!mount(c.mode, 4096, 30)) QV_SKIP() << "cannot mount a FUSE file here";
        const std::string stalled = mountPoint() + "/slow.bin";
        const auto either = [&](Stalled which, const std::string& otherwise) {
            return c.stalled == which ? stalled : otherwise;
        };
        Canceller canceller;
        const auto started = std::chrono::steady_clock::now();
        const VerificationOutput out =
            c.stalled == Stalled::DigestedFile
                ? Verifier::verifyHash(stalled, std::string(64, '0'), "SHA256", &canceller)
                : Verifier::verifySignature(either(Stalled::SignedFile, fixtures + "data.txt"),
                                            either(Stalled::Signature, fixtures + "openpgp/data-rsa.sig"),
                                            either(Stalled::Key, fixtures + "openpgp/rsa.asc"), &canceller);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(out.status, VerificationStatus::Cancelled) << out.message;
        EXPECT_GE(canceller.turns, 2);
        EXPECT_LT(seconds, 10.0);
        TearDown();
        server_ = -1;
    }
}

// The stalls the timer cannot reach, each with a server of its own.
class FuseHeldStall : public FuseStall, public ::testing::WithParamInterface<const char*> {};

// When each turn came, in seconds from the start.
class TurnClock : public Verifier::Progress {
public:
    std::vector<double> turns;
    bool reading(uint64_t, uint64_t) override {
        turns.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
        return true;
    }
    bool verifying() override { return true; }
    bool checking() override { return true; }

private:
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

TEST_P(FuseHeldStall, HoldsTheReadAndIsJudgedWhole) {
    const size_t size = 3 * kMiB;
    if (!mount(GetParam(), size, 1.5)) QV_SKIP() << "cannot mount a FUSE file here";
    TurnClock clock;
    const VerificationOutput out =
        Verifier::verifyHash(mountPoint() + "/slow.bin", sha256Of(std::string(size, 'q')), "SHA256", &clock);
    EXPECT_EQ(out.message, kHashMatches);
    // The turn before reading, then none until the server answered.
    ASSERT_GE(clock.turns.size(), 2u);
    EXPECT_LT(clock.turns[0], 1.0);
    EXPECT_GE(clock.turns[1], 1.4) << "a turn came while the server held the read";
}

INSTANTIATE_TEST_SUITE_P(ServerThatIgnoresInterrupts, FuseHeldStall, ::testing::Values("ignore"));
INSTANTIATE_TEST_SUITE_P(ReadThroughThePageCache, FuseHeldStall, ::testing::Values("cached"));
#endif

}  // namespace

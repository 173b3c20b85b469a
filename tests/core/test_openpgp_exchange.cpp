// What the engine and the OpenPGP helper say to each other, and the engine's
// side of the helper: the real helper's answers through the engine (caps
// included), and stand-in helpers that never answer, die or answer garbage.
#include "openpgp_exchange.h"
#include "openpgp_helper.h"
#include "verifier.h"
#include "verifier_seam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "temp_dir.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

const std::string kFixtures = QV_TESTS_DIR "/fixtures/known_answers/";
const std::string kData = kFixtures + "data.txt";
const std::string kCaps = kFixtures + "openpgp-caps/";
#ifdef _WIN32
const std::string kStandIn = QV_BINARY_DIR "/stand_in_child.exe";
#else
const std::string kStandIn = QV_BINARY_DIR "/stand_in_child";
#endif

using OpenPgp::Exchange::Answer;

TEST(OpenPgpExchange, EveryFieldOfTheAnswerComesBackAsItWent) {
    Answer sent;
    sent.result.outcome = OpenPgp::Outcome::TooManyUserIds;
    sent.result.signers = {{"0123 4567", "89AB CDEF", "", std::string("Name \0 <x@example.org>", 22)},
                           {"", "", "0011223344556677", ""}};
    sent.result.hash = "SHA1";
    sent.readWhole = true;
    sent.read = OpenPgp::Read::Damaged;
    const std::vector<unsigned char> bytes = OpenPgp::Exchange::writeAnswer(sent);
    ASSERT_GT(bytes.size(), 1 + OpenPgp::Exchange::kFrameHeadBytes);
    EXPECT_EQ(bytes[0], OpenPgp::Exchange::kAnswers);
    EXPECT_EQ(OpenPgp::Exchange::readFrameHead(bytes.data() + 1), bytes.size() - 5);
    const std::vector<unsigned char> fields(bytes.begin() + 5, bytes.end());
    Answer received;
    ASSERT_TRUE(OpenPgp::Exchange::readAnswer(fields, received));
    EXPECT_EQ(received.result.outcome, sent.result.outcome);
    ASSERT_EQ(received.result.signers.size(), sent.result.signers.size());
    for (size_t i = 0; i < sent.result.signers.size(); ++i) {
        EXPECT_EQ(received.result.signers[i].fingerprint, sent.result.signers[i].fingerprint);
        EXPECT_EQ(received.result.signers[i].subkeyFingerprint, sent.result.signers[i].subkeyFingerprint);
        EXPECT_EQ(received.result.signers[i].keyId, sent.result.signers[i].keyId);
        EXPECT_EQ(received.result.signers[i].userId, sent.result.signers[i].userId);
    }
    EXPECT_EQ(received.result.hash, sent.result.hash);
    EXPECT_EQ(received.readWhole, sent.readWhole);
    EXPECT_EQ(received.read, sent.read);

    // Anything but exactly one answer is refused, and changes nothing.
    std::vector<unsigned char> outOfRange = fields;
    outOfRange[0] = 200;  // an outcome past the last one
    std::vector<unsigned char> longer = fields;
    longer.push_back(0);
    std::vector<unsigned char> badFlag = fields;
    badFlag[badFlag.size() - 5] = 2;  // readWhole, before the last number
    std::vector<unsigned char> tooManySigners = fields;
    tooManySigners[7] = 0x40;  // the signers' count, after the outcome: more than the bytes hold
    const std::vector<std::vector<unsigned char>> garbage = {
        {}, std::vector<unsigned char>(fields.begin(), fields.end() - 1), longer, outOfRange, badFlag,
        tooManySigners};
    for (const auto& bytesOfGarbage : garbage) {
        Answer untouched;
        untouched.result.hash = "kept";
        EXPECT_FALSE(OpenPgp::Exchange::readAnswer(bytesOfGarbage, untouched)) << bytesOfGarbage.size();
        EXPECT_EQ(untouched.result.hash, "kept");
    }
}

// Stops when asked: at the first call of the kind named, or never. Given
// the file a stand-in writes its process id to, it stops only once that is
// there (or after half a minute): a slow start (wine takes a second or
// more) must not end the stand-in before it can be looked for.
class StopAt : public Verifier::Progress {
public:
    enum Kind { Reading, Checking, Never };
    explicit StopAt(Kind kind, std::string pidFile = "") : kind_(kind), pidFile_(std::move(pidFile)) {}
    bool reading(uint64_t, uint64_t) override {
        ++readings;
        return kind_ != Reading || readings < 2 || !running();
    }
    bool verifying() override { return true; }
    bool checking() override {
        ++checkings;
        return kind_ != Checking || !running();
    }
    int readings = 0, checkings = 0;

private:
    bool running() const {
        if (pidFile_.empty() || std::chrono::steady_clock::now() - started_ > std::chrono::seconds(30)) return true;
        long id = 0;
        std::ifstream(pidFile_) >> id;
        return id > 0;
    }

    Kind kind_;
    std::string pidFile_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

class StandInHelper : public ::testing::Test {
protected:
    void TearDown() override { Verifier::TestSeam::setOpenPgpHelper(""); }
    TempDir dir;
};

bool processGone(const std::string& pidFile) {
    long id = 0;
    std::ifstream(pidFile) >> id;
    if (id <= 0) return false;
#ifdef _WIN32
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return true;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
#else
    return ::kill(static_cast<pid_t>(id), 0) != 0;  // a zombie would still be there
#endif
}

// A stop while the helper works ends the check as Cancelled, and the helper
// with it: before the data (keys), while it takes no more data, and after it.
TEST_F(StandInHelper, AStopKillsAHelperThatWorks) {
    // Larger than the pipe holds, so that a helper that takes nothing stalls
    // the writing.
    const std::string data = dir.write("data.bin", std::string(6 * 1048576, 'd'));
    const struct {
        const char* mode;
        StopAt::Kind stop;
    } cases[] = {
        {"silent", StopAt::Checking},          // never asks for the data
        {"takes-nothing", StopAt::Reading},    // asks, then takes none
        {"never-answers", StopAt::Checking},   // takes it all, never answers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string pidFile = dir.file(std::string(c.mode) + ".pid");
        Verifier::TestSeam::setOpenPgpHelper(kStandIn, {c.mode, pidFile});
        StopAt progress(c.stop, pidFile);
        const VerificationOutput out = Verifier::verifySignature(
            data, kFixtures + "openpgp/data-rsa.sig", kFixtures + "openpgp/rsa.asc", &progress);
        EXPECT_EQ(out.status, VerificationStatus::Cancelled) << out.message;
        EXPECT_EQ(out.message, "Verification cancelled.");
        EXPECT_TRUE(processGone(pidFile)) << "the helper outlived the check";
    }
}

// A helper that cannot start, dies, or answers garbage gives no verdict.
TEST_F(StandInHelper, AHelperThatFailsGivesNoVerdict) {
    const struct {
        std::string program;
        std::vector<std::string> arguments;
    } cases[] = {
        {QV_BINARY_DIR "/no-such-helper", {}},
        {kStandIn, {"dies"}},
        {kStandIn, {"garbage"}},
        {kStandIn, {"answer-early", "41ffffffff"}},  // an answer longer than any
        {kStandIn, {"answer-early", "4101000000"}},  // an answer cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + (c.arguments.empty() ? "" : " " + c.arguments[0]));
        Verifier::TestSeam::setOpenPgpHelper(c.program, c.arguments);
        StopAt progress(StopAt::Never);
        const VerificationOutput out = Verifier::verifySignature(kData, kFixtures + "openpgp/data-rsa.sig",
                                                                 kFixtures + "openpgp/rsa.asc", &progress);
        EXPECT_EQ(out.status, VerificationStatus::CheckerFailed);
        EXPECT_EQ(out.message, "The OpenPGP checker quorvanta-openpgp could not run or gave no answer.");
        EXPECT_FALSE(out.detail.empty()) << "what to do next";
    }
}

// Each cap, met and passed, with files made by gpg.
TEST(OpenPgpCaps, AFilePastACapIsRefusedWhole) {
    const struct {
        const char* key;
        const char* signature;
        VerificationStatus status;
        const char* message;
    } cases[] = {
        {"uids-100.gpg", "data-uids.sig", VerificationStatus::Success, "Signature valid. File is authentic."},
        {"uids-101.gpg", "data-uids.sig", VerificationStatus::TooMuchToCheck,
         "A key in the key file has more than 100 user IDs, more than real keys do. Nothing was checked."},
        {"keys-250.gpg", "data-uids.sig", VerificationStatus::Success, "Signature valid. File is authentic."},
        {"keys-251.gpg", "data-uids.sig", VerificationStatus::TooMuchToCheck,
         "Key file holds more than 250 keys, more than real ones do. Nothing was checked."},
        {"uids-100.gpg", "sigs-100.sig", VerificationStatus::Success, "Signature valid. File is authentic."},
        {"uids-100.gpg", "sigs-101.sig", VerificationStatus::TooMuchToCheck,
         "Signature file holds more than 100 signatures, more than real ones do. Nothing was checked."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.signature);
        const VerificationOutput out = Verifier::verifySignature(kData, kCaps + c.signature, kCaps + c.key);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.message, c.message);
    }
}

// The library logs what it refuses; it does so on the helper's standard
// error, the null device, never on the program's.
TEST(OpenPgpHelper, NothingReachesTheProgramsStandardError) {
    TempDir dir;
    const std::string captured = dir.file("stderr.txt");
    std::fflush(stderr);
    const int original = dup(2);
    ASSERT_GE(original, 0);
    ASSERT_NE(std::freopen(captured.c_str(), "w", stderr), nullptr);
    const VerificationOutput another = Verifier::verifySignature(kData, kFixtures + "openpgp/data-rsa.sig",
                                                                 kFixtures + "openpgp/ed25519.asc");
    const VerificationOutput bad = Verifier::verifySignature(kData, kFixtures + "openpgp/bitflip-rsa.asc",
                                                             kFixtures + "openpgp/rsa.asc");
    std::fflush(stderr);
    ASSERT_NE(dup2(original, 2), -1);
    close(original);
    EXPECT_EQ(another.status, VerificationStatus::SignedByAnotherKey);
    EXPECT_EQ(bad.status, VerificationStatus::SignatureInvalid);
    std::ifstream in(captured, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "");
}

// Data held in memory goes through the same helper: a checksum list read
// whole by its caller, say.
TEST(OpenPgpHelper, ChecksDataHeldInMemory) {
    std::ifstream keyIn(kFixtures + "openpgp/rsa.asc", std::ios::binary), sigIn(kFixtures + "openpgp/data-rsa.sig",
                                                                               std::ios::binary),
        dataIn(kData, std::ios::binary);
    const std::vector<unsigned char> key{std::istreambuf_iterator<char>(keyIn), {}};
    const std::vector<unsigned char> signature{std::istreambuf_iterator<char>(sigIn), {}};
    std::vector<unsigned char> data{std::istreambuf_iterator<char>(dataIn), {}};
    const auto always = []() { return true; };
    Answer answer;
    ASSERT_EQ(OpenPgp::checkInMemory(key, signature, data, always, answer), OpenPgp::Helper::Step::Answered);
    EXPECT_EQ(answer.result.outcome, OpenPgp::Outcome::Valid);
    EXPECT_TRUE(answer.readWhole);
    data[0] ^= 1;
    ASSERT_EQ(OpenPgp::checkInMemory(key, signature, data, always, answer), OpenPgp::Helper::Step::Answered);
    EXPECT_EQ(answer.result.outcome, OpenPgp::Outcome::Invalid);
}

}  // namespace

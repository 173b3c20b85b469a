#include "openpgp_helper.h"

#include "child_process.h"
#include "executable_path.h"
#include "shown_text.h"
#include "verifier_seam.h"

#include <algorithm>

namespace {

// The window's turn comes about this often while the helper is waited for.
constexpr int kTurnMilliseconds = 66;

#ifdef _WIN32
const char kHelperName[] = "quorvanta-openpgp.exe";
#else
const char kHelperName[] = "quorvanta-openpgp";
#endif

// Empty: the real helper, beside the running executable (never looked up on
// a search path). A test names a stand-in.
std::string gStandIn;
std::vector<std::string> gStandInArguments;

}  // namespace

namespace OpenPgp {

using platform::PipeResult;
using Step = Helper::Step;

Helper::Helper() : child_(new platform::ChildProcess) {}

Helper::~Helper() { delete child_; }

Step Helper::fail() {
    child_->kill();
    return Step::Failed;
}

Step Helper::writeAll(const unsigned char* bytes, size_t length, const Turn& turn) {
    size_t sent = 0;
    while (sent < length) {
        size_t written = 0;
        const PipeResult result = child_->write(bytes + sent, length - sent, written, kTurnMilliseconds);
        sent += written;
        switch (result) {
            case PipeResult::Done:
                break;
            case PipeResult::TimedOut:
                if (!turn()) {
                    child_->kill();
                    return Step::Stopped;
                }
                break;
            case PipeResult::Closed:
                // It takes no more: it has answered, or it is gone.
                return listen(turn);
            case PipeResult::Failed:
                return fail();
        }
    }
    return Step::WantsData;
}

Step Helper::readExactly(unsigned char* buffer, size_t length, const Turn& turn) {
    size_t have = 0;
    while (have < length) {
        size_t got = 0;
        const PipeResult result = child_->read(buffer + have, length - have, got, kTurnMilliseconds);
        have += got;
        if (result == PipeResult::TimedOut && !turn()) {
            child_->kill();
            return Step::Stopped;
        }
        if (result == PipeResult::Closed || result == PipeResult::Failed) return fail();
    }
    return Step::Answered;
}

Step Helper::listen(const Turn& turn) {
    unsigned char word = 0;
    Step step = readExactly(&word, 1, turn);
    if (step != Step::Answered) return step;
    if (word == Exchange::kWantsData) return Step::WantsData;
    if (word != Exchange::kAnswers) return fail();
    unsigned char head[Exchange::kFrameHeadBytes];
    step = readExactly(head, sizeof head, turn);
    if (step != Step::Answered) return step;
    const uint32_t length = Exchange::readFrameHead(head);
    if (length > Exchange::kLongestFile) return fail();
    std::vector<unsigned char> fields(length);
    step = readExactly(fields.data(), fields.size(), turn);
    if (step != Step::Answered) return step;
    if (!Exchange::readAnswer(fields, answer_)) return fail();
    // One answer per helper: it has nothing more to say.
    child_->kill();
    return Step::Answered;
}

Step Helper::begin(const Exchange::Request& request, const Turn& turn) {
    const std::string program =
        gStandIn.empty() ? GetExecutableDir() + directorySeparator() + kHelperName : gStandIn;
    if (!child_->start(program, gStandIn.empty() ? std::vector<std::string>() : gStandInArguments)) {
        return Step::Failed;
    }
    const std::vector<unsigned char> head = Exchange::writeRequest(request);
    const Step step = writeAll(head.data(), head.size(), turn);
    return step == Step::WantsData ? listen(turn) : step;
}

Step Helper::send(const unsigned char* bytes, size_t length, const Turn& turn) {
    unsigned char head[Exchange::kFrameHeadBytes];
    Exchange::writeFrameHead(static_cast<uint32_t>(length), head);
    const Step step = writeAll(head, sizeof head, turn);
    if (step != Step::WantsData || length == 0) return step;
    return writeAll(bytes, length, turn);
}

Step Helper::finish(const Turn& turn) {
    const Step step = send(nullptr, 0, turn);
    if (step != Step::WantsData) return step;
    // It asked for the data once already: a second request is garbage.
    const Step after = listen(turn);
    return after == Step::WantsData ? fail() : after;
}

Helper::Step check(const Exchange::Request& request, const Feed& feed, const Helper::Turn& checking,
                   const Helper::Turn& turn, Exchange::Answer& answer) {
    Helper helper;
    Step step = helper.begin(request, checking);
    if (step == Step::WantsData) {
        // A request that carries its own data has none to send: asking for
        // some is garbage (the helper ends with its owner).
        if (!feed) return Step::Failed;
        const bool whole = feed([&helper, &step, &turn](const unsigned char* bytes, size_t length) {
            step = helper.send(bytes, length, turn);
            return step == Step::WantsData;
        });
        if (whole && step == Step::WantsData) step = helper.finish(checking);
    }
    if (step == Step::Answered) answer = helper.answer();
    return step;
}

Helper::Step checkInMemory(const std::vector<unsigned char>& keyFile,
                           const std::vector<unsigned char>& signatureFile,
                           const std::vector<unsigned char>& data, const Helper::Turn& turn,
                           Exchange::Answer& answer) {
    const Feed whole = [&data](const Send& send) {
        for (size_t at = 0; at < data.size();) {
            const size_t piece = std::min<size_t>(data.size() - at, Exchange::kLongestFrame);
            if (!send(data.data() + at, piece)) return false;
            at += piece;
        }
        return true;
    };
    return check({Exchange::Ask::Verify, keyFile, signatureFile}, whole, turn, turn, answer);
}

Helper::Step checkClearSigned(const std::vector<unsigned char>& keyFile, const std::vector<unsigned char>& message,
                              const Helper::Turn& turn, Exchange::Answer& answer) {
    return check({Exchange::Ask::ClearSigned, keyFile, message}, nullptr, turn, turn, answer);
}

Helper::Step readSignature(const std::vector<unsigned char>& bytes, const Helper::Turn& turn, Read& read) {
    read = Read::Other;
    if (!looksLikeSignature(bytes)) return Step::Answered;
    Exchange::Answer answer;
    const Step step = check({Exchange::Ask::ReadSignature, {}, bytes}, nullptr, turn, turn, answer);
    if (step == Step::Answered) read = answer.read;
    return step;
}

bool judgedWithoutData(Outcome outcome) {
    switch (outcome) {
        case Outcome::KeyUnusable:
        case Outcome::TooManySignatures:
        case Outcome::TooManyKeys:
        case Outcome::TooManyUserIds:
        case Outcome::Damaged:
        case Outcome::InlineSigned:
        case Outcome::AnotherKey:
            return true;
        default:
            return false;
    }
}

std::string signerLines(const Result& result) {
    constexpr size_t kShown = 5;
    std::string lines;
    for (size_t i = 0; i < result.signers.size() && i < kShown; ++i) {
        const Signer& signer = result.signers[i];
        if (i > 0) lines += '\n';
        lines += signer.fingerprint.empty() ? "Key ID " + signer.keyId : "Key fingerprint " + signer.fingerprint;
        if (!signer.userId.empty()) lines += ", user ID: " + ShownText::fromFile(signer.userId);
        if (!signer.subkeyFingerprint.empty()) lines += "\n  signed by subkey " + signer.subkeyFingerprint;
    }
    if (result.signers.size() > kShown) lines += "\nand " + std::to_string(result.signers.size() - kShown) + " more";
    return lines;
}

}  // namespace OpenPgp

namespace Verifier {
namespace TestSeam {
void setOpenPgpHelper(const std::string& program, const std::vector<std::string>& arguments) {
    gStandIn = program;
    gStandInArguments = arguments;
}
}  // namespace TestSeam
}  // namespace Verifier

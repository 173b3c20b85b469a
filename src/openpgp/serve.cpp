#include "serve.h"

#include "rnp_check.h"

#include <algorithm>

namespace OpenPgp {

namespace {

// The data in the frames the engine sends. The engine waits to read the file
// until the library first asks for it, so that a refusal that needs no data
// (keys that do not load, a file past a cap) costs no reading.
class FramedData : public DataSource {
public:
    FramedData(Exchange::ByteSource& in, Exchange::ByteSink& out) : in_(in), out_(out) {}

    bool read(unsigned char* buffer, size_t length, size_t& got) override {
        got = 0;
        if (failed_) return false;
        if (!asked_) {
            asked_ = true;
            if (!out_.write(&Exchange::kWantsData, 1)) return fail();
        }
        if (ended_ || length == 0) return true;
        if (left_ == 0) {
            unsigned char head[Exchange::kFrameHeadBytes];
            if (!in_.read(head, sizeof head)) return fail();
            left_ = Exchange::readFrameHead(head);
            if (left_ > Exchange::kLongestFrame) return fail();
            if (left_ == 0) {
                ended_ = true;
                return true;
            }
        }
        const size_t n = std::min<size_t>(length, left_);
        if (!in_.read(buffer, n)) return fail();
        left_ -= static_cast<uint32_t>(n);
        got = n;
        return true;
    }

    bool readWhole() const { return ended_; }

private:
    bool fail() {
        failed_ = true;
        return false;
    }

    Exchange::ByteSource& in_;
    Exchange::ByteSink& out_;
    uint32_t left_ = 0;
    bool asked_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace

int serve(Exchange::ByteSource& in, Exchange::ByteSink& out) {
    Exchange::Request request;
    if (!Exchange::readRequest(in, request)) return 2;
    Exchange::Answer answer;
    if (request.ask == Exchange::Ask::ReadSignature) {
        answer.read = readSignature(request.signatureFile);
    } else if (request.ask == Exchange::Ask::ClearSigned) {
        answer.result = verifyClearSigned(request.keyFile, request.signatureFile, answer.signedText);
    } else {
        FramedData data(in, out);
        answer.result = verify(request.keyFile, request.signatureFile, data);
        answer.readWhole = data.readWhole();
    }
    const std::vector<unsigned char> bytes = Exchange::writeAnswer(answer);
    return out.write(bytes.data(), bytes.size()) ? 0 : 2;
}

}  // namespace OpenPgp

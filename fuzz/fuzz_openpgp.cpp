// The OpenPGP helper's own code, in process, on arbitrary key and signature
// files over a small data file: the request as the engine sends it, served as
// the helper serves it, and the answer read back as the engine reads it.
//
// Input layout (make_openpgp_seeds.sh writes seeds in it):
//   2 bytes   key length, big-endian, then the key file's bytes
//   2 bytes   signature length, big-endian, then the signature file's bytes
//   the rest  the data
// A length past the end of the input takes what is left.
//
// Oracle: a signature file is "not OpenPGP" exactly when it neither starts
// with the armor line nor with a signature packet's header; a verdict of
// Valid needs a signature file read whole and names the key that made it;
// and data whose reading fails never gets Valid, whatever the files hold.

#include "openpgp.h"
#include "openpgp_exchange.h"
#include "serve.h"

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

std::vector<unsigned char> take(const uint8_t*& data, size_t& size) {
    size_t length = 0;
    for (int i = 0; i < 2 && size > 0; ++i, ++data, --size) length = (length << 8) | *data;
    if (length > size) length = size;
    std::vector<unsigned char> bytes(data, data + length);
    data += length;
    size -= length;
    return bytes;
}

// The helper's standard input, in memory: the request the engine would
// send, then the data in frames; with cut set, the frames stop short of the
// end, as when the engine's reading fails and it sends no more.
class Request : public OpenPgp::Exchange::ByteSource {
public:
    Request(OpenPgp::Exchange::Ask ask, const std::vector<unsigned char>& key, const std::vector<unsigned char>& sig,
            const std::vector<unsigned char>& data, bool cut) {
        bytes_ = OpenPgp::Exchange::writeRequest({ask, key, sig});
        const size_t whole = cut && !data.empty() ? data.size() - 1 : data.size();
        for (size_t at = 0; at < whole; at += 4096) frame(data.data() + at, std::min<size_t>(4096, whole - at));
        if (!cut) frame(nullptr, 0);
    }
    bool read(unsigned char* buffer, size_t length) override {
        if (bytes_.size() - at_ < length) return false;
        std::memcpy(buffer, bytes_.data() + at_, length);
        at_ += length;
        return true;
    }

private:
    void frame(const unsigned char* piece, size_t length) {
        unsigned char head[OpenPgp::Exchange::kFrameHeadBytes];
        OpenPgp::Exchange::writeFrameHead(static_cast<uint32_t>(length), head);
        bytes_.insert(bytes_.end(), head, head + sizeof head);
        bytes_.insert(bytes_.end(), piece, piece + length);
    }
    std::vector<unsigned char> bytes_;
    size_t at_ = 0;
};

// The helper's standard output, kept.
class Output : public OpenPgp::Exchange::ByteSink {
public:
    bool write(const unsigned char* bytes, size_t length) override {
        out.insert(out.end(), bytes, bytes + length);
        return true;
    }
    std::vector<unsigned char> out;
};

// The helper's work on one request, read back as the engine reads it: every
// whole request gets exactly one answer, after at most one request for data.
OpenPgp::Exchange::Answer served(Request& request) {
    Output output;
    check(OpenPgp::serve(request, output) == 0);
    const std::vector<unsigned char>& out = output.out;
    size_t at = !out.empty() && out[0] == OpenPgp::Exchange::kWantsData ? 1 : 0;
    check(out.size() >= at + 1 + OpenPgp::Exchange::kFrameHeadBytes && out[at] == OpenPgp::Exchange::kAnswers);
    at += 1;
    check(OpenPgp::Exchange::readFrameHead(out.data() + at) == out.size() - at - OpenPgp::Exchange::kFrameHeadBytes);
    OpenPgp::Exchange::Answer answer;
    check(OpenPgp::Exchange::readAnswer(
        std::vector<unsigned char>(out.begin() + static_cast<long>(at + OpenPgp::Exchange::kFrameHeadBytes), out.end()),
        answer));
    return answer;
}

bool startsLikeASignature(const std::vector<unsigned char>& bytes) {
    size_t at = 0;
    while (at < bytes.size() && std::strchr(" \t\r\n", bytes[at]) != nullptr && bytes[at] != '\0') ++at;
    static const char armor[] = "-----BEGIN PGP SIGNATURE-----";
    if (bytes.size() - at >= sizeof armor - 1 && std::memcmp(bytes.data() + at, armor, sizeof armor - 1) == 0) {
        return true;
    }
    if (bytes.empty() || (bytes[0] & 0x80) == 0) return false;
    const int tag = (bytes[0] & 0x40) != 0 ? (bytes[0] & 0x3f) : ((bytes[0] >> 2) & 0x0f);
    return tag == 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> keyFile = take(data, size);
    const std::vector<unsigned char> signatureFile = take(data, size);
    const std::vector<unsigned char> signed_(data, data + size);

    using OpenPgp::Exchange::Ask;
    Request readIt(Ask::ReadSignature, {}, signatureFile, {}, false);
    const OpenPgp::Read read = served(readIt).read;
    check((read == OpenPgp::Read::Other) == !startsLikeASignature(signatureFile));
    (void)OpenPgp::looksLikeKey(keyFile);

    Request whole(Ask::Verify, keyFile, signatureFile, signed_, false);
    const OpenPgp::Exchange::Answer answer = served(whole);
    const OpenPgp::Result& result = answer.result;
    if (result.outcome == OpenPgp::Outcome::Valid) {
        check(read == OpenPgp::Read::Done);
        check(answer.readWhole);
        check(!result.fingerprint.empty() || !result.keyId.empty());
        // The same files, with the data stopping short of its last byte (or
        // of its end, for empty data).
        Request cut(Ask::Verify, keyFile, signatureFile, signed_, true);
        const OpenPgp::Exchange::Answer failing = served(cut);
        check(failing.result.outcome != OpenPgp::Outcome::Valid || !failing.readWhole);
    }
    return 0;
}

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
// with a signature packet's header nor has, as the first armor line that
// starts a line of it, a signature's or a message's; a verdict of Valid
// needs a signature file read whole and names every key that made one, each
// by its fingerprint, at most once; and data whose reading fails never gets
// Valid, whatever the files hold. The signature file is also asked about as
// a cleartext-signed message, with the key file and with none: answered
// without asking for data, its signed text never longer than the message,
// none at all for a file whose first armor block is no signed message,
// never Valid without keys, and Valid only with its signers named.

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
// whole request gets exactly one answer, after at most one request for data
// (none, when the request carries its own).
OpenPgp::Exchange::Answer served(Request& request, bool takesData = true) {
    Output output;
    check(OpenPgp::serve(request, output) == 0);
    const std::vector<unsigned char>& out = output.out;
    size_t at = !out.empty() && out[0] == OpenPgp::Exchange::kWantsData ? 1 : 0;
    check(takesData || at == 0);
    check(out.size() >= at + 1 + OpenPgp::Exchange::kFrameHeadBytes && out[at] == OpenPgp::Exchange::kAnswers);
    at += 1;
    check(OpenPgp::Exchange::readFrameHead(out.data() + at) == out.size() - at - OpenPgp::Exchange::kFrameHeadBytes);
    OpenPgp::Exchange::Answer answer;
    check(OpenPgp::Exchange::readAnswer(
        std::vector<unsigned char>(out.begin() + static_cast<long>(at + OpenPgp::Exchange::kFrameHeadBytes), out.end()),
        answer));
    return answer;
}

bool startsWith(const std::string& text, size_t at, const std::string& prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

bool startsLikeASignature(const std::vector<unsigned char>& bytes) {
    if (!bytes.empty() && (bytes[0] & 0x80) != 0) {
        const int tag = (bytes[0] & 0x40) != 0 ? (bytes[0] & 0x3f) : ((bytes[0] >> 2) & 0x0f);
        if (tag == 2) return true;
    }
    const std::string text(bytes.begin(), bytes.end());
    const std::string bom = "\xEF\xBB\xBF";
    // A binary file is no text, unless a byte-order mark starts it.
    if (!text.empty() && (bytes[0] & 0x80) != 0 && !startsWith(text, 0, bom)) return false;
    for (size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
        const size_t at = line == 0 && startsWith(text, 0, bom) ? bom.size() : line;
        if (startsWith(text, at, "-----BEGIN PGP ")) {
            return startsWith(text, at, "-----BEGIN PGP SIGNATURE-----") ||
                   startsWith(text, at, "-----BEGIN PGP MESSAGE-----");
        }
        if (text.find('\n', line) == std::string::npos) break;
    }
    return false;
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
    (void)OpenPgp::unusableKind(keyFile);
    (void)OpenPgp::unusableKind(signatureFile);

    for (const bool withKeys : {true, false}) {
        Request carried(Ask::ClearSigned, withKeys ? keyFile : std::vector<unsigned char>(), signatureFile, {}, true);
        const OpenPgp::Exchange::Answer clear = served(carried, false);
        check(clear.signedText.size() <= signatureFile.size());
        if (OpenPgp::unusableKind(signatureFile) != OpenPgp::Unusable::ClearSigned) {
            check(clear.signedText.empty() && clear.result.outcome == OpenPgp::Outcome::Damaged);
        }
        if (clear.result.outcome == OpenPgp::Outcome::Valid) {
            check(withKeys && !clear.result.signers.empty() && !clear.result.signers[0].fingerprint.empty());
        }
    }

    Request whole(Ask::Verify, keyFile, signatureFile, signed_, false);
    const OpenPgp::Exchange::Answer answer = served(whole);
    const OpenPgp::Result& result = answer.result;
    if (result.outcome == OpenPgp::Outcome::Valid) {
        check(read == OpenPgp::Read::Done);
        check(answer.readWhole);
        check(!result.signers.empty());
        for (size_t i = 0; i < result.signers.size(); ++i) {
            check(!result.signers[i].fingerprint.empty());
            for (size_t j = 0; j < i; ++j) {
                check(result.signers[j].fingerprint != result.signers[i].fingerprint ||
                      result.signers[j].subkeyFingerprint != result.signers[i].subkeyFingerprint);
            }
        }
        // The same files, with the data stopping short of its last byte (or
        // of its end, for empty data).
        Request cut(Ask::Verify, keyFile, signatureFile, signed_, true);
        const OpenPgp::Exchange::Answer failing = served(cut);
        check(failing.result.outcome != OpenPgp::Outcome::Valid || !failing.readWhole);
    }
    return 0;
}

#include "openpgp_exchange.h"

#include <cstring>

namespace OpenPgp {
namespace Exchange {

namespace {

const unsigned char kMagic[4] = {'Q', 'V', 'P', '1'};

void putNumber(std::vector<unsigned char>& out, uint32_t value) {
    unsigned char head[kFrameHeadBytes];
    writeFrameHead(value, head);
    out.insert(out.end(), head, head + kFrameHeadBytes);
}

// The answer's fields, each named once, in the order they travel: the
// writer and the reader below both go through this list, so a field added
// is one line here.
template <typename Fields, typename AnAnswer>
void eachField(Fields& fields, AnAnswer& answer) {
    fields.choice(answer.result.outcome, Outcome::TooManyUserIds);
    fields.list(answer.result.signers, [](auto& each, auto& signer) {
        each.text(signer.fingerprint);
        each.text(signer.subkeyFingerprint);
        each.text(signer.keyId);
        each.text(signer.userId);
    });
    fields.text(answer.result.hash);
    fields.flag(answer.readWhole);
    fields.choice(answer.read, Read::Other);
    fields.text(answer.signedText);
}

class FieldWriter {
public:
    explicit FieldWriter(std::vector<unsigned char>& out) : out_(out) {}
    template <typename Enum>
    void choice(Enum value, Enum) {
        putNumber(out_, static_cast<uint32_t>(value));
    }
    void text(const std::string& value) {
        putNumber(out_, static_cast<uint32_t>(value.size()));
        out_.insert(out_.end(), value.begin(), value.end());
    }
    void flag(bool value) { out_.push_back(value ? 1 : 0); }
    template <typename Item, typename Each>
    void list(const std::vector<Item>& items, Each each) {
        putNumber(out_, static_cast<uint32_t>(items.size()));
        for (const Item& item : items) each(*this, item);
    }

private:
    std::vector<unsigned char>& out_;
};

class FieldReader {
public:
    explicit FieldReader(const std::vector<unsigned char>& in) : in_(in) {}
    template <typename Enum>
    void choice(Enum& value, Enum last) {
        uint32_t number = 0;
        if (!take(number)) return;
        if (number > static_cast<uint32_t>(last)) {
            ok_ = false;
            return;
        }
        value = static_cast<Enum>(number);
    }
    void text(std::string& value) {
        uint32_t length = 0;
        if (!take(length)) return;
        if (length > in_.size() - at_) {
            ok_ = false;
            return;
        }
        value.assign(reinterpret_cast<const char*>(in_.data() + at_), length);
        at_ += length;
    }
    void flag(bool& value) {
        if (at_ >= in_.size() || in_[at_] > 1) {
            ok_ = false;
            return;
        }
        value = in_[at_++] == 1;
    }
    // Each item takes at least one number's bytes: a count that claims more
    // items than the bytes left could hold is garbage, and nothing is made
    // for it.
    template <typename Item, typename Each>
    void list(std::vector<Item>& items, Each each) {
        uint32_t count = 0;
        if (!take(count)) return;
        if (count > (in_.size() - at_) / kFrameHeadBytes) {
            ok_ = false;
            return;
        }
        items.assign(count, Item{});
        for (Item& item : items) each(*this, item);
    }
    // Every field read, and nothing left over.
    bool whole() const { return ok_ && at_ == in_.size(); }

private:
    bool take(uint32_t& number) {
        if (!ok_ || in_.size() - at_ < kFrameHeadBytes) {
            ok_ = false;
            return false;
        }
        number = readFrameHead(in_.data() + at_);
        at_ += kFrameHeadBytes;
        return true;
    }

    const std::vector<unsigned char>& in_;
    size_t at_ = 0;
    bool ok_ = true;
};

bool readFile(ByteSource& in, std::vector<unsigned char>& file) {
    unsigned char head[kFrameHeadBytes];
    if (!in.read(head, sizeof head)) return false;
    const uint32_t length = readFrameHead(head);
    if (length > kLongestFile) return false;
    std::vector<unsigned char> bytes(length);
    if (length > 0 && !in.read(bytes.data(), length)) return false;
    file.swap(bytes);
    return true;
}

}  // namespace

void writeFrameHead(uint32_t length, unsigned char head[kFrameHeadBytes]) {
    for (size_t i = 0; i < kFrameHeadBytes; ++i) head[i] = static_cast<unsigned char>(length >> (8 * i));
}

uint32_t readFrameHead(const unsigned char head[kFrameHeadBytes]) {
    uint32_t length = 0;
    for (size_t i = 0; i < kFrameHeadBytes; ++i) length |= static_cast<uint32_t>(head[i]) << (8 * i);
    return length;
}

std::vector<unsigned char> writeRequest(const Request& request) {
    std::vector<unsigned char> out(kMagic, kMagic + sizeof kMagic);
    out.push_back(static_cast<unsigned char>(request.ask));
    putNumber(out, static_cast<uint32_t>(request.keyFile.size()));
    out.insert(out.end(), request.keyFile.begin(), request.keyFile.end());
    putNumber(out, static_cast<uint32_t>(request.signatureFile.size()));
    out.insert(out.end(), request.signatureFile.begin(), request.signatureFile.end());
    return out;
}

bool readRequest(ByteSource& in, Request& request) {
    unsigned char start[sizeof kMagic + 1];
    if (!in.read(start, sizeof start) || std::memcmp(start, kMagic, sizeof kMagic) != 0) return false;
    const unsigned char ask = start[sizeof kMagic];
    if (ask < static_cast<unsigned char>(Ask::Verify) || ask > static_cast<unsigned char>(Ask::ClearSigned)) {
        return false;
    }
    request.ask = static_cast<Ask>(ask);
    return readFile(in, request.keyFile) && readFile(in, request.signatureFile);
}

std::vector<unsigned char> writeAnswer(const Answer& answer) {
    std::vector<unsigned char> fields;
    FieldWriter writer(fields);
    eachField(writer, answer);
    std::vector<unsigned char> out{kAnswers};
    putNumber(out, static_cast<uint32_t>(fields.size()));
    out.insert(out.end(), fields.begin(), fields.end());
    return out;
}

bool readAnswer(const std::vector<unsigned char>& fields, Answer& answer) {
    Answer read;
    FieldReader reader(fields);
    eachField(reader, read);
    if (!reader.whole()) return false;
    answer = read;
    return true;
}

}  // namespace Exchange
}  // namespace OpenPgp

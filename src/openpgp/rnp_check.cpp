#include "rnp_check.h"

#include "openpgp_armor.h"
#include "packet_count.h"

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// Owners of the library's objects, each freed on every path out.
struct FfiFree {
    void operator()(rnp_ffi_st* ffi) const { rnp_ffi_destroy(ffi); }
};
struct InputFree {
    void operator()(rnp_input_st* input) const { rnp_input_destroy(input); }
};
struct VerifyFree {
    void operator()(rnp_op_verify_st* op) const { rnp_op_verify_destroy(op); }
};
struct KeyFree {
    void operator()(rnp_key_handle_st* key) const { rnp_key_handle_destroy(key); }
};
struct SignatureFree {
    void operator()(rnp_signature_handle_st* signature) const { rnp_signature_handle_destroy(signature); }
};
struct BufferFree {
    void operator()(char* text) const { rnp_buffer_destroy(text); }
};
struct OutputFree {
    void operator()(rnp_output_st* output) const { rnp_output_destroy(output); }
};
struct UidFree {
    void operator()(rnp_uid_handle_st* uid) const { rnp_uid_handle_destroy(uid); }
};
struct IteratorFree {
    void operator()(rnp_identifier_iterator_st* it) const { rnp_identifier_iterator_destroy(it); }
};
using Ffi = std::unique_ptr<rnp_ffi_st, FfiFree>;
using Input = std::unique_ptr<rnp_input_st, InputFree>;
using VerifyOp = std::unique_ptr<rnp_op_verify_st, VerifyFree>;
using KeyHandle = std::unique_ptr<rnp_key_handle_st, KeyFree>;
using SignatureHandle = std::unique_ptr<rnp_signature_handle_st, SignatureFree>;
using Text = std::unique_ptr<char, BufferFree>;
using Output = std::unique_ptr<rnp_output_st, OutputFree>;
using UidHandle = std::unique_ptr<rnp_uid_handle_st, UidFree>;
using Iterator = std::unique_ptr<rnp_identifier_iterator_st, IteratorFree>;

using OpenPgp::Armor;
using OpenPgp::ArmorBlock;
using OpenPgp::armorBlocks;
using OpenPgp::firstPacketTag;
using OpenPgp::kCompressedTag;
using OpenPgp::kLiteralDataTag;
using OpenPgp::kOnePassSignatureTag;
using OpenPgp::kPublicKeyTag;
using OpenPgp::kSignatureTag;

// --- The library's objects.

// A new context with no keys. Nothing here loads or saves a keyring, so it
// reads and writes no file; what the library logs goes to the helper's
// standard error, which is the null device.
Ffi newFfi() {
    rnp_ffi_t ffi = nullptr;
    if (rnp_ffi_create(&ffi, "GPG", "GPG") != RNP_SUCCESS) return nullptr;
    return Ffi(ffi);
}

Input memoryInput(const unsigned char* bytes, size_t length) {
    static const uint8_t kNoBytes = 0;
    rnp_input_t input = nullptr;
    if (rnp_input_from_memory(&input, length == 0 ? &kNoBytes : bytes, length, false) != RNP_SUCCESS) {
        return nullptr;
    }
    return Input(input);
}

Input memoryInput(const std::vector<unsigned char>& bytes) { return memoryInput(bytes.data(), bytes.size()); }

bool readData(void* context, void* buffer, size_t length, size_t* got) {
    return static_cast<OpenPgp::DataSource*>(context)->read(static_cast<unsigned char*>(buffer), length, *got);
}

// Data that ends at once: for reading signatures without their data.
class NoData : public OpenPgp::DataSource {
public:
    bool read(unsigned char*, size_t, size_t& got) override {
        got = 0;
        return true;
    }
};

Input dataInput(OpenPgp::DataSource& data) {
    rnp_input_t input = nullptr;
    if (rnp_input_from_callback(&input, readData, nullptr, &data) != RNP_SUCCESS) return nullptr;
    return Input(input);
}

// An armor block's packets, dearmored by the library; false when it is no
// whole armor.
bool dearmor(const std::vector<unsigned char>& text, const ArmorBlock& block, std::vector<unsigned char>& packets) {
    Input armored = memoryInput(text.data() + block.begin, block.end - block.begin);
    rnp_output_t output = nullptr;
    if (!armored || rnp_output_to_memory(&output, 0) != RNP_SUCCESS) return false;
    Output owned(output);
    uint8_t* buffer = nullptr;
    size_t length = 0;
    if (rnp_dearmor(armored.get(), output) != RNP_SUCCESS ||
        rnp_output_memory_get_buf(output, &buffer, &length, false) != RNP_SUCCESS) {
        return false;
    }
    packets.insert(packets.end(), buffer, buffer + length);
    return true;
}

// The signatures of signatureStream checked over data with the keys of ffi.
// Null when the library cannot even start; otherwise the operation is run,
// and whether it read any signature is for the caller to ask.
VerifyOp runVerify(rnp_ffi_t ffi, Input& signatures, Input& data) {
    rnp_op_verify_t op = nullptr;
    if (rnp_op_verify_detached_create(&op, ffi, data.get(), signatures.get()) != RNP_SUCCESS) return nullptr;
    VerifyOp owned(op);
    // Its result says whether all went well; each signature's own status
    // says how it went, which is what counts here.
    (void)rnp_op_verify_execute(op);
    return owned;
}

size_t signatureCount(rnp_op_verify_t op) {
    size_t count = 0;
    return rnp_op_verify_get_signature_count(op, &count) == RNP_SUCCESS ? count : 0;
}

// Whether the packets are a signed message that holds its data (gpg --sign):
// the library reads it as one, with at least one signature.
bool isInlineSigned(const std::vector<unsigned char>& packets) {
    const int tag = firstPacketTag(packets);
    if (tag != kOnePassSignatureTag && tag != kCompressedTag && tag != kLiteralDataTag && tag != kSignatureTag) {
        return false;
    }
    Ffi ffi = newFfi();
    Input message = memoryInput(packets);
    rnp_output_t output = nullptr;
    if (!ffi || !message || rnp_output_to_null(&output) != RNP_SUCCESS) return false;
    Output discard(output);
    rnp_op_verify_t op = nullptr;
    if (rnp_op_verify_create(&op, ffi.get(), message.get(), output) != RNP_SUCCESS) return false;
    VerifyOp owned(op);
    (void)rnp_op_verify_execute(op);
    return signatureCount(op) > 0;
}

// --- The signature file as the library is given it.

enum class SignatureFile { Detached, InlineSigned, ClearSigned, Damaged, Other };

// The binary signature packets of the file: the file itself when binary,
// else every signature or message block's packets, one after another, so
// that the signatures of all blocks are checked in one pass over the data.
SignatureFile signaturePackets(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& packets) {
    packets.clear();
    const int tag = firstPacketTag(bytes);
    if (tag == kSignatureTag) {
        packets = bytes;
        return SignatureFile::Detached;
    }
    const std::vector<ArmorBlock> blocks = armorBlocks(bytes);
    if (blocks.empty()) {
        if (tag == kOnePassSignatureTag || tag == kCompressedTag || tag == kLiteralDataTag) {
            return isInlineSigned(bytes) ? SignatureFile::InlineSigned : SignatureFile::Other;
        }
        return SignatureFile::Other;
    }
    if (blocks.front().kind == Armor::SignedMessage) return SignatureFile::ClearSigned;
    if (blocks.front().kind != Armor::Signature && blocks.front().kind != Armor::Message) {
        return SignatureFile::Other;
    }
    for (const ArmorBlock& block : blocks) {
        if (block.kind != Armor::Signature && block.kind != Armor::Message) continue;
        std::vector<unsigned char> blockPackets;
        if (!dearmor(bytes, block, blockPackets)) return SignatureFile::Damaged;
        // A message block holds a detached signature (as some tools armor
        // one), or a whole signed message.
        if (block.kind == Armor::Message && firstPacketTag(blockPackets) != kSignatureTag) {
            return isInlineSigned(blockPackets) ? SignatureFile::InlineSigned : SignatureFile::Damaged;
        }
        packets.insert(packets.end(), blockPackets.begin(), blockPackets.end());
    }
    return SignatureFile::Detached;
}

// --- Key IDs that no signature covers.
//
// A version 4 signature names its key by the issuer fingerprint in its
// hashed area, which it covers, or else by a key ID, hashed or not. The
// library looks the key up by that fingerprint, or else by the first key ID
// it finds; and it judges a signature only under the key it looked up. An
// unhashed key ID (and a version 3 signature's key ID, which nothing covers
// either) can be rewritten by anyone. So a signature that names its key by
// such a key ID alone is given to the library once as it is and once more
// for each other key of the key file, with that key's ID in place of its
// own: the copy whose key holds names the key that really made it, in the
// same pass over the data. The library offers no call that checks a
// signature under a key of the caller's choosing.

struct Packet {
    int tag;
    size_t begin;      // at its header
    size_t bodyBegin;  // at its body
    size_t end;        // past its body
};

// The packets of a binary stream, or false when one is cut short or uses
// partial lengths, which no signature packet does.
bool splitPackets(const std::vector<unsigned char>& bytes, std::vector<Packet>& packets) {
    size_t at = 0;
    while (at < bytes.size()) {
        const unsigned char first = bytes[at];
        if ((first & 0x80) == 0) return false;
        size_t header = 1;
        uint64_t length = 0;
        int tag = 0;
        const size_t left = bytes.size() - at;
        if ((first & 0x40) != 0) {
            tag = first & 0x3f;
            if (left < 2) return false;
            const unsigned char l0 = bytes[at + 1];
            if (l0 < 192) {
                length = l0;
                header = 2;
            } else if (l0 < 224) {
                if (left < 3) return false;
                length = ((static_cast<uint64_t>(l0) - 192) << 8) + bytes[at + 2] + 192;
                header = 3;
            } else if (l0 == 255) {
                if (left < 6) return false;
                for (size_t i = 0; i < 4; ++i) length = (length << 8) | bytes[at + 2 + i];
                header = 6;
            } else {
                return false;
            }
        } else {
            tag = (first >> 2) & 0x0f;
            const size_t widths[] = {1, 2, 4, 0};
            const size_t width = widths[first & 3];
            if (width == 0 || left < 1 + width) return false;
            for (size_t i = 0; i < width; ++i) length = (length << 8) | bytes[at + 1 + i];
            header = 1 + width;
        }
        if (length > left - header) return false;
        packets.push_back({tag, at, at + header, at + header + static_cast<size_t>(length)});
        at += header + static_cast<size_t>(length);
    }
    return true;
}

constexpr unsigned char kIssuerKeyId = 16;
constexpr unsigned char kIssuerFingerprint = 33;

// Whether the subpacket area names the issuer (by key ID or fingerprint).
bool areaNamesIssuer(const unsigned char* area, size_t length) {
    size_t at = 0;
    while (at < length) {
        size_t size = area[at];
        size_t header = 1;
        if (size >= 192 && size < 255) {
            if (length - at < 2) return false;
            size = ((size - 192) << 8) + area[at + 1] + 192;
            header = 2;
        } else if (size == 255) {
            if (length - at < 5) return false;
            size = (static_cast<size_t>(area[at + 1]) << 24) | (static_cast<size_t>(area[at + 2]) << 16) |
                   (static_cast<size_t>(area[at + 3]) << 8) | area[at + 4];
            header = 5;
        }
        if (size == 0 || size > length - at - header) return false;
        const unsigned char type = area[at + header] & 0x7f;
        if (type == kIssuerKeyId || type == kIssuerFingerprint) return true;
        at += header + size;
    }
    return false;
}

constexpr size_t kKeyIdSize = 8;

// Where a signature body keeps the key ID nothing covers, and what comes
// before and after it: for version 3 the key ID field itself, for version 4
// the whole unhashed area. Empty when the key is named by what the
// signature covers, and so cannot be rewritten.
struct Uncovered {
    size_t begin = 0;  // from the body's start
    size_t end = 0;
    bool version3 = false;
};

bool uncoveredIssuer(const unsigned char* body, size_t length, Uncovered& out) {
    if (length >= 19 && body[0] == 3) {
        out = {7, 7 + kKeyIdSize, true};
        return true;
    }
    if (length < 6 || body[0] != 4) return false;
    const size_t hashed = (static_cast<size_t>(body[4]) << 8) | body[5];
    if (hashed > length - 6 || length - 6 - hashed < 2) return false;
    if (areaNamesIssuer(body + 6, hashed)) return false;
    const size_t unhashedAt = 6 + hashed;
    const size_t unhashed = (static_cast<size_t>(body[unhashedAt]) << 8) | body[unhashedAt + 1];
    if (unhashed > length - unhashedAt - 2) return false;
    out = {unhashedAt, unhashedAt + 2 + unhashed, false};
    return true;
}

void appendHeader(std::vector<unsigned char>& out, int tag, size_t length) {
    out.push_back(static_cast<unsigned char>(0xC0 | tag));
    if (length < 192) {
        out.push_back(static_cast<unsigned char>(length));
    } else if (length < 8384) {
        out.push_back(static_cast<unsigned char>(((length - 192) >> 8) + 192));
        out.push_back(static_cast<unsigned char>((length - 192) & 0xff));
    } else {
        out.push_back(255);
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(length >> shift));
    }
}

// The signature with keyId as the key ID nothing covers.
void appendNamedCopy(std::vector<unsigned char>& out, const unsigned char* body, size_t length,
                     const Uncovered& uncovered, const unsigned char* keyId) {
    std::vector<unsigned char> copy(body, body + uncovered.begin);
    if (!uncovered.version3) {
        // The unhashed area: one issuer key ID subpacket.
        const unsigned char area[] = {0, 2 + kKeyIdSize, 1 + kKeyIdSize, kIssuerKeyId};
        copy.insert(copy.end(), area, area + sizeof area);
    }
    copy.insert(copy.end(), keyId, keyId + kKeyIdSize);
    copy.insert(copy.end(), body + uncovered.end, body + length);
    appendHeader(out, kSignatureTag, copy.size());
    out.insert(out.end(), copy.begin(), copy.end());
}

bool hexToKeyId(const char* hex, unsigned char* keyId) {
    if (std::strlen(hex) != 2 * kKeyIdSize) return false;
    for (size_t i = 0; i < kKeyIdSize; ++i) {
        unsigned value = 0;
        for (int half = 0; half < 2; ++half) {
            const char c = hex[2 * i + half];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                             : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                                    : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        keyId[i] = static_cast<unsigned char>(value);
    }
    return true;
}

// The key IDs of every key and subkey the context holds.
std::vector<std::array<unsigned char, kKeyIdSize>> keyIdsOf(rnp_ffi_t ffi) {
    std::vector<std::array<unsigned char, kKeyIdSize>> ids;
    rnp_identifier_iterator_t it = nullptr;
    if (rnp_identifier_iterator_create(ffi, &it, "keyid") != RNP_SUCCESS) return ids;
    Iterator owned(it);
    const char* id = nullptr;
    while (rnp_identifier_iterator_next(it, &id) == RNP_SUCCESS && id != nullptr) {
        std::array<unsigned char, kKeyIdSize> bytes{};
        if (hexToKeyId(id, bytes.data())) ids.push_back(bytes);
    }
    return ids;
}

// What the library is given, and which original signature each signature
// it reads stands for.
struct Plan {
    std::vector<unsigned char> stream;
    std::vector<size_t> original;  // for each signature packet of stream
    bool mapped = false;           // stream's signature packets are exactly those of original
};

// Copies in all, whatever the files hold: each costs the library one check
// of a signature's value (the data is hashed once for all of them), and a
// key file and a signature file of a megabyte each could otherwise ask for
// millions. A signature past the bound is judged as it names its key, which
// can only make it fail, never name another key.
constexpr size_t kMostCopies = 1024;

Plan planSignatures(const std::vector<unsigned char>& packets,
                    const std::vector<std::array<unsigned char, kKeyIdSize>>& keyIds) {
    Plan plan;
    size_t copies = 0;
    std::vector<Packet> split;
    if (!splitPackets(packets, split)) {
        plan.stream = packets;  // the library says what is wrong with it
        return plan;
    }
    size_t signatures = 0;
    for (const Packet& packet : split) {
        plan.stream.insert(plan.stream.end(), packets.begin() + packet.begin, packets.begin() + packet.end);
        if (packet.tag != kSignatureTag) continue;
        const size_t index = signatures++;
        plan.original.push_back(index);
        const unsigned char* body = packets.data() + packet.bodyBegin;
        const size_t length = packet.end - packet.bodyBegin;
        Uncovered uncovered;
        if (!uncoveredIssuer(body, length, uncovered) || copies + keyIds.size() > kMostCopies) continue;
        copies += keyIds.size();
        for (const auto& keyId : keyIds) {
            // The key it names already has its try: the signature as it is.
            if (uncovered.version3 && std::memcmp(body + uncovered.begin, keyId.data(), kKeyIdSize) == 0) continue;
            appendNamedCopy(plan.stream, body, length, uncovered, keyId.data());
            plan.original.push_back(index);
        }
    }
    plan.mapped = true;
    return plan;
}

// --- Naming keys.

// A text the library hands out through get(&text), or "" when it has none.
template <typename Get>
std::string textFrom(Get get) {
    char* text = nullptr;
    const rnp_result_t result = get(&text);
    Text owned(text);
    return result == RNP_SUCCESS && owned ? std::string(owned.get()) : std::string();
}

// Forty hexadecimal digits as gpg prints them: groups of four, with a wider
// gap between the two halves. Other lengths are grouped by four alone.
std::string grouped(const std::string& hex) {
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 4) {
        if (i > 0) text += (hex.size() == 40 && i == 20) ? "  " : " ";
        text += hex.substr(i, 4);
    }
    return text;
}

KeyHandle locate(rnp_ffi_t ffi, const char* by, const std::string& value) {
    rnp_key_handle_t found = nullptr;
    if (value.empty() || rnp_locate_key(ffi, by, value.c_str(), &found) != RNP_SUCCESS) return nullptr;
    return KeyHandle(found);
}

bool isSubkey(rnp_key_handle_t key) {
    bool sub = false;
    return rnp_key_is_sub(key, &sub) == RNP_SUCCESS && sub;
}

// The primary key of key (itself, for a primary key), from the key file.
KeyHandle primaryOf(rnp_ffi_t ffi, rnp_key_handle_t key) {
    const bool sub = isSubkey(key);
    return locate(ffi, "fingerprint", textFrom([&](char** text) {
                      return sub ? rnp_key_get_primary_fprint(key, text) : rnp_key_get_fprint(key, text);
                  }));
}

// The user ID gpg shows as primary: the valid one flagged primary by the
// newest such self-signature (which the library finds), else the valid one
// whose self-signature is newest.
std::string primaryUserId(rnp_key_handle_t primary) {
    const std::string keyId = textFrom([&](char** text) { return rnp_key_get_keyid(primary, text); });
    size_t count = 0;
    if (rnp_key_get_uid_count(primary, &count) != RNP_SUCCESS) return "";
    size_t newest = count;
    uint32_t newestTime = 0;
    for (size_t i = 0; i < count; ++i) {
        rnp_uid_handle_t handle = nullptr;
        if (rnp_key_get_uid_handle_at(primary, i, &handle) != RNP_SUCCESS) continue;
        UidHandle uid(handle);
        bool valid = false, flagged = false;
        if (rnp_uid_is_valid(handle, &valid) != RNP_SUCCESS || !valid) continue;
        if (rnp_uid_is_primary(handle, &flagged) == RNP_SUCCESS && flagged) {
            return textFrom([&](char** text) { return rnp_key_get_uid_at(primary, i, text); });
        }
        size_t signatures = 0;
        if (rnp_uid_get_signature_count(handle, &signatures) != RNP_SUCCESS) continue;
        for (size_t j = 0; j < signatures; ++j) {
            rnp_signature_handle_t signature = nullptr;
            if (rnp_uid_get_signature_at(handle, j, &signature) != RNP_SUCCESS) continue;
            SignatureHandle owned(signature);
            uint32_t created = 0;
            const std::string by = textFrom([&](char** text) { return rnp_signature_get_keyid(signature, text); });
            if (by != keyId || rnp_signature_get_creation(signature, &created) != RNP_SUCCESS) continue;
            if (newest == count || created > newestTime) {
                newest = i;
                newestTime = created;
            }
        }
    }
    if (newest == count) return "";
    return textFrom([&](char** text) { return rnp_key_get_uid_at(primary, newest, text); });
}

// The key of the key file under which the library judged the signature:
// the one its hashed issuer fingerprint names, or else the one its first
// key ID names. Null when the key file has no such key.
KeyHandle keyJudgedUnder(rnp_ffi_t ffi, rnp_op_verify_signature_t signature, rnp_signature_handle_t handle) {
    const std::string fingerprint =
        textFrom([&](char** text) { return rnp_signature_get_key_fprint(handle, text); });
    if (!fingerprint.empty()) return locate(ffi, "fingerprint", fingerprint);
    rnp_key_handle_t found = nullptr;
    if (rnp_op_verify_signature_get_key(signature, &found) != RNP_SUCCESS) return nullptr;
    return KeyHandle(found);
}

OpenPgp::Signer signerOf(rnp_ffi_t ffi, rnp_key_handle_t key) {
    OpenPgp::Signer signer;
    const std::string own = grouped(textFrom([&](char** text) { return rnp_key_get_fprint(key, text); }));
    KeyHandle primary = primaryOf(ffi, key);
    if (isSubkey(key) && primary) {
        signer.fingerprint = grouped(textFrom([&](char** text) { return rnp_key_get_fprint(primary.get(), text); }));
        signer.subkeyFingerprint = own;
    } else {
        signer.fingerprint = own;
    }
    if (primary) signer.userId = primaryUserId(primary.get());
    return signer;
}

// --- Judging one signature.

// How bad an outcome is, for a file of several signatures: its outcome is
// its worst signature's, among those made by keys of the key file; those
// made by other keys count only when there are no others.
int severity(OpenPgp::Outcome outcome) {
    switch (outcome) {
        case OpenPgp::Outcome::Invalid:
            return 0;
        case OpenPgp::Outcome::KeyRevoked:
            return 1;
        case OpenPgp::Outcome::KeyExpired:
            return 2;
        case OpenPgp::Outcome::KeyCannotSign:
            return 3;
        case OpenPgp::Outcome::SignatureExpired:
            return 4;
        case OpenPgp::Outcome::SignatureFromFuture:
            return 5;
        case OpenPgp::Outcome::HashRefused:
            return 6;
        case OpenPgp::Outcome::Valid:
            return 8;
        case OpenPgp::Outcome::AnotherKey:
            return 9;
        default:  // Failed; no signature is judged Damaged, InlineSigned or KeyUnusable
            return 7;
    }
}

bool isRevoked(rnp_key_handle_t key) {
    bool revoked = false;
    return key != nullptr && rnp_key_is_revoked(key, &revoked) == RNP_SUCCESS && revoked;
}

// A key its owner retired or superseded keeps what it signed before; one
// revoked as compromised, for no reason given (code 0) or with no reason at
// all was never to be trusted. The library keeps all but the compromised
// one valid till their revocation, so the difference is made here.
bool isRevokedForGood(rnp_key_handle_t key) {
    if (!isRevoked(key)) return false;
    bool retired = false, superseded = false;
    return !(rnp_key_is_retired(key, &retired) == RNP_SUCCESS && retired) &&
           !(rnp_key_is_superseded(key, &superseded) == RNP_SUCCESS && superseded);
}

struct Judged {
    OpenPgp::Result result;
    // The library found the signature to hold under its key (whatever the
    // key's state): a copy with this set names the key that made it.
    bool held = false;
};

// Each certificate of the key file (a primary key with its user IDs and
// subkeys) in a context of its own, made only when asked for. One context
// holding them all keeps a subkey once, bound to the first primary key
// that binds it; here each binding stands on its own.
class Certificates {
public:
    explicit Certificates(const std::vector<unsigned char>& keyFile) : keyFile_(keyFile) {}

    const std::vector<Ffi>& all() {
        if (!made_) make();
        return certificates_;
    }

private:
    void make();

    const std::vector<unsigned char>& keyFile_;
    std::vector<Ffi> certificates_;
    bool made_ = false;
};

// How the key stands for the signature the library judged with status: the
// library checks the data and the key's validity at the signature's time;
// what it cannot tell apart for a refused signature (a revoked or expired
// key, a hash it no longer accepts, changed bytes), and what it does not
// check (revocations for good, the key's capability to sign), the key and
// the signature's own fields say.
OpenPgp::Result judgeUnder(rnp_ffi_t ffi, rnp_key_handle_t key, rnp_op_verify_signature_t signature,
                           rnp_result_t status) {
    OpenPgp::Result out;
    out.signers.push_back(signerOf(ffi, key));
    KeyHandle primary = primaryOf(ffi, key);

    uint32_t created = 0;
    uint32_t expires = 0;
    (void)rnp_op_verify_signature_get_times(signature, &created, &expires);
    if (isRevokedForGood(key) || isRevokedForGood(primary.get())) {
        out.outcome = OpenPgp::Outcome::KeyRevoked;
        return out;
    }
    // Till when the key could sign: its expiry, or its retirement.
    uint64_t validTill = 0;
    const bool knowsValidity = rnp_key_valid_till64(key, &validTill) == RNP_SUCCESS;
    if (!knowsValidity || validTill < created) {
        if (isRevoked(key) || isRevoked(primary.get())) {
            out.outcome = OpenPgp::Outcome::KeyRevoked;
        } else if (knowsValidity && validTill != 0) {
            out.outcome = OpenPgp::Outcome::KeyExpired;
        } else {
            // Never valid (a subkey without a valid binding): no signer at
            // all, and the primary key it claims, with its user ID, is not
            // its own to show.
            out.outcome = OpenPgp::Outcome::Invalid;
            OpenPgp::Signer& signer = out.signers.front();
            if (!signer.subkeyFingerprint.empty()) signer.fingerprint = signer.subkeyFingerprint;
            signer.subkeyFingerprint.clear();
            signer.userId.clear();
        }
        return out;
    }
    bool canSign = false;
    if (rnp_key_allows_usage(key, "sign", &canSign) != RNP_SUCCESS || !canSign) {
        out.outcome = OpenPgp::Outcome::KeyCannotSign;
        return out;
    }

    switch (status) {
        case RNP_SUCCESS:
            out.outcome = OpenPgp::Outcome::Valid;
            return out;
        case RNP_ERROR_SIGNATURE_EXPIRED:
            // The library says so of a signature dated after its clock too.
            out.outcome = created > static_cast<uint64_t>(std::time(nullptr)) ? OpenPgp::Outcome::SignatureFromFuture
                                                                               : OpenPgp::Outcome::SignatureExpired;
            return out;
        case RNP_ERROR_SIGNATURE_INVALID:
            break;
        default:
            out.outcome = OpenPgp::Outcome::Failed;
            return out;
    }
    // Refused by a key that could sign: a hash the library no longer
    // accepts at the signature's time, or bytes that changed.
    out.hash = textFrom([&](char** text) { return rnp_op_verify_signature_get_hash(signature, text); });
    uint32_t flags = RNP_SECURITY_VERIFY_DATA;
    uint32_t level = RNP_SECURITY_DEFAULT;
    const bool hashRefused =
        !out.hash.empty() &&
        rnp_get_security_rule(ffi, RNP_FEATURE_HASH_ALG, out.hash.c_str(), created, &flags, nullptr, &level) ==
            RNP_SUCCESS &&
        level < RNP_SECURITY_DEFAULT;
    out.outcome = hashRefused ? OpenPgp::Outcome::HashRefused : OpenPgp::Outcome::Invalid;
    return out;
}

Judged judge(rnp_ffi_t ffi, rnp_op_verify_signature_t signature, Certificates& certificates) {
    Judged judged;
    const rnp_result_t status = rnp_op_verify_signature_get_status(signature);
    judged.held = status == RNP_SUCCESS || status == RNP_ERROR_SIGNATURE_EXPIRED;
    rnp_signature_handle_t handle = nullptr;
    if (rnp_op_verify_signature_get_handle(signature, &handle) != RNP_SUCCESS) return judged;
    SignatureHandle owned(handle);
    KeyHandle key = keyJudgedUnder(ffi, signature, handle);
    if (!key) {
        // Made by a key that is not in the key file: named as the signature
        // names it.
        OpenPgp::Signer named;
        named.fingerprint = grouped(textFrom([&](char** text) { return rnp_signature_get_key_fprint(handle, text); }));
        if (named.fingerprint.empty()) {
            named.keyId = textFrom([&](char** text) { return rnp_signature_get_keyid(handle, text); });
        }
        judged.result.signers.push_back(named);
        judged.result.outcome =
            status == RNP_ERROR_KEY_NOT_FOUND ? OpenPgp::Outcome::AnotherKey : OpenPgp::Outcome::Failed;
        return judged;
    }
    judged.result = judgeUnder(ffi, key.get(), signature, status);

    // A subkey that held, but that the first primary key binding it does
    // not let sign (or does not bind validly): another certificate of the
    // key file may bind the same subkey for signing, and then it signed as
    // that certificate's.
    if (!judged.held || judged.result.outcome == OpenPgp::Outcome::Valid || !isSubkey(key.get())) return judged;
    const std::string fingerprint = textFrom([&](char** text) { return rnp_key_get_fprint(key.get(), text); });
    for (const Ffi& certificate : certificates.all()) {
        KeyHandle bound = locate(certificate.get(), "fingerprint", fingerprint);
        if (!bound || !isSubkey(bound.get())) continue;
        OpenPgp::Result there = judgeUnder(certificate.get(), bound.get(), signature, status);
        if (severity(there.outcome) > severity(judged.result.outcome)) judged.result = std::move(there);
    }
    return judged;
}

// Every key of the key file: armored blocks wherever they stand in the text
// (each imported on its own), or binary packets. False when none loads.
bool importKeys(rnp_ffi_t ffi, const std::vector<unsigned char>& keyFile) {
    const auto importFrom = [ffi](Input input) {
        char* imported = nullptr;
        const bool done =
            input && rnp_import_keys(ffi, input.get(), RNP_LOAD_SAVE_PUBLIC_KEYS, &imported) == RNP_SUCCESS;
        Text report(imported);  // what was imported, as JSON; not needed here
        return done;
    };
    const std::vector<ArmorBlock> blocks = armorBlocks(keyFile);
    if (blocks.empty()) {
        importFrom(memoryInput(keyFile));
    } else {
        for (const ArmorBlock& block : blocks) {
            if (block.kind == Armor::PublicKey) {
                importFrom(memoryInput(keyFile.data() + block.begin, block.end - block.begin));
            }
        }
    }
    size_t count = 0;
    return rnp_get_public_key_count(ffi, &count) == RNP_SUCCESS && count > 0;
}

void Certificates::make() {
    made_ = true;
    // The key file's packets, binary; each certificate starts at a public
    // key packet.
    std::vector<unsigned char> packets;
    const std::vector<ArmorBlock> blocks = armorBlocks(keyFile_);
    if (blocks.empty()) packets = keyFile_;
    for (const ArmorBlock& block : blocks) {
        if (block.kind == Armor::PublicKey && !dearmor(keyFile_, block, packets)) return;
    }
    std::vector<Packet> split;
    if (!splitPackets(packets, split)) return;
    for (size_t first = 0; first < split.size();) {
        size_t last = first + 1;
        while (last < split.size() && split[last].tag != kPublicKeyTag) ++last;
        const std::vector<unsigned char> certificate(packets.begin() + split[first].begin,
                                                     packets.begin() + split[last - 1].end);
        Ffi ffi = newFfi();
        if (ffi && importKeys(ffi.get(), certificate)) certificates_.push_back(std::move(ffi));
        first = last;
    }
}

// How many signatures the library reads in the packets, checked against no
// key and no data: it only parses them, which costs next to nothing.
size_t signaturesIn(const std::vector<unsigned char>& packets) {
    Ffi ffi = newFfi();
    Input signatures = memoryInput(packets);
    NoData none;
    Input data = dataInput(none);
    if (!ffi || !signatures || !data) return 0;
    VerifyOp op = runVerify(ffi.get(), signatures, data);
    return op ? signatureCount(op.get()) : 0;
}

// The caps, before the library checks anything: the keys' by a count of
// their packets, the signatures' (every armor block joined, binary) by the
// library's parse. Failed when none is passed.
OpenPgp::Outcome pastACap(const std::vector<unsigned char>& keyFile, const std::vector<unsigned char>* packets) {
    const OpenPgp::KeyFileCount keysHeld = OpenPgp::countKeys(keyFile);
    if (keysHeld.keys > OpenPgp::kMostKeys) return OpenPgp::Outcome::TooManyKeys;
    if (keysHeld.mostUserIds > OpenPgp::kMostUserIds) return OpenPgp::Outcome::TooManyUserIds;
    if (packets != nullptr && signaturesIn(*packets) > OpenPgp::kMostSignatures) {
        return OpenPgp::Outcome::TooManySignatures;
    }
    return OpenPgp::Outcome::Failed;
}

// The outcome of the signatures the library read in op, which checked the
// plan's stream: each original signature's verdict is its own, unless a copy
// named for another key of the key file holds under that key. The worst
// signature by a key of the key file decides; with none, the first signature
// names the key to look for. A valid file names every key whose signature
// holds, each once.
OpenPgp::Result judgeAll(rnp_ffi_t ffi, rnp_op_verify_t op, const Plan& plan,
                         const std::vector<unsigned char>& keyFile) {
    using OpenPgp::Outcome;
    OpenPgp::Result result;
    const size_t count = signatureCount(op);
    if (count == 0) {
        result.outcome = Outcome::Damaged;
        return result;
    }
    const bool mapped = plan.mapped && count == plan.original.size();
    Certificates certificates(keyFile);
    std::vector<Judged> verdicts;
    std::vector<size_t> originals;
    for (size_t i = 0; i < count; ++i) {
        rnp_op_verify_signature_t signature = nullptr;
        if (rnp_op_verify_get_signature_at(op, i, &signature) != RNP_SUCCESS) return OpenPgp::Result{};
        Judged judged = judge(ffi, signature, certificates);
        const size_t original = mapped ? plan.original[i] : i;
        if (originals.empty() || originals.back() != original) {
            originals.push_back(original);
            verdicts.push_back(std::move(judged));
        } else if (judged.held && !verdicts.back().held) {
            verdicts.back() = std::move(judged);
        }
    }
    for (size_t i = 0; i < verdicts.size(); ++i) {
        OpenPgp::Result& judged = verdicts[i].result;
        if (i == 0 || severity(judged.outcome) < severity(result.outcome)) {
            const bool bothValid = result.outcome == Outcome::Valid && judged.outcome == Outcome::Valid;
            if (!bothValid) result = judged;
        } else if (judged.outcome == Outcome::Valid && result.outcome == Outcome::Valid) {
            const OpenPgp::Signer& signer = judged.signers.front();
            const bool named = std::any_of(result.signers.begin(), result.signers.end(), [&](const OpenPgp::Signer& s) {
                return s.fingerprint == signer.fingerprint && s.subkeyFingerprint == signer.subkeyFingerprint;
            });
            if (!named) result.signers.push_back(signer);
        }
    }
    return result;
}

// --- Cleartext-signed messages.

// Where the armor of a cleartext-signed message's signatures begins: the
// first line after its own first line (at from) that opens one. Its text
// cannot hold such a line: every line of it that starts with a dash is
// escaped ("- -----BEGIN ..."). The size of the message when there is none.
size_t signatureArmorAt(const std::vector<unsigned char>& message, size_t from) {
    static const char kOpening[] = "\n-----BEGIN PGP SIGNATURE-----";
    const auto found = std::search(message.begin() + static_cast<std::ptrdiff_t>(from), message.end(), kOpening,
                                   kOpening + sizeof kOpening - 1);
    return found == message.end() ? message.size() : static_cast<size_t>(found - message.begin()) + 1;
}

// Binary signature packets armored again, as the library writes them.
bool armorSignatures(const std::vector<unsigned char>& packets, std::vector<unsigned char>& armored) {
    Input in = memoryInput(packets);
    rnp_output_t output = nullptr;
    if (!in || rnp_output_to_memory(&output, 0) != RNP_SUCCESS) return false;
    Output owned(output);
    uint8_t* buffer = nullptr;
    size_t length = 0;
    if (rnp_enarmor(in.get(), output, "signature") != RNP_SUCCESS ||
        rnp_output_memory_get_buf(output, &buffer, &length, false) != RNP_SUCCESS) {
        return false;
    }
    armored.assign(buffer, buffer + length);
    return true;
}

}  // namespace

namespace OpenPgp {

Read readSignature(const std::vector<unsigned char>& bytes) {
    if (!looksLikeSignature(bytes)) return Read::Other;
    std::vector<unsigned char> packets;
    if (signaturePackets(bytes, packets) != SignatureFile::Detached) return Read::Damaged;
    return signaturesIn(packets) > 0 ? Read::Done : Read::Damaged;
}

Result verify(const std::vector<unsigned char>& keyFile, const std::vector<unsigned char>& signatureFile,
              DataSource& data) {
    Result result;
    std::vector<unsigned char> packets;
    const SignatureFile kind = signaturePackets(signatureFile, packets);
    result.outcome = pastACap(keyFile, kind == SignatureFile::Detached ? &packets : nullptr);
    if (result.outcome != Outcome::Failed) return result;

    Ffi ffi = newFfi();
    if (!ffi) return result;
    if (!importKeys(ffi.get(), keyFile)) {
        result.outcome = Outcome::KeyUnusable;
        return result;
    }
    switch (kind) {
        case SignatureFile::Detached:
            break;
        case SignatureFile::InlineSigned:
            result.outcome = Outcome::InlineSigned;
            return result;
        default:
            result.outcome = Outcome::Damaged;
            return result;
    }
    const Plan plan = planSignatures(packets, keyIdsOf(ffi.get()));
    Input signatures = memoryInput(plan.stream);
    Input input = dataInput(data);
    if (!signatures || !input) return result;
    VerifyOp op = runVerify(ffi.get(), signatures, input);
    return op ? judgeAll(ffi.get(), op.get(), plan, keyFile) : result;
}

Result verifyClearSigned(const std::vector<unsigned char>& keyFile, const std::vector<unsigned char>& message,
                         std::string& text) {
    Result result;
    text.clear();
    // The library reads the message from its first line: what stands
    // before it is signed by no one, and is not given.
    const std::vector<ArmorBlock> blocks = armorBlocks(message);
    if (blocks.empty() || blocks.front().kind != Armor::SignedMessage) {
        result.outcome = Outcome::Damaged;
        return result;
    }
    const size_t begin = blocks.front().begin;
    const size_t armorAt = signatureArmorAt(message, begin);
    std::vector<unsigned char> packets;
    if (armorAt == message.size() || !dearmor(message, {Armor::Signature, armorAt, message.size()}, packets)) {
        result.outcome = Outcome::Damaged;
        return result;
    }
    result.outcome = pastACap(keyFile, &packets);
    if (result.outcome != Outcome::Failed) return result;

    Ffi ffi = newFfi();
    if (!ffi) return result;
    // No key file asks for the text alone: every signature is then by a
    // key that is not in it.
    if (!keyFile.empty() && !importKeys(ffi.get(), keyFile)) {
        result.outcome = Outcome::KeyUnusable;
        return result;
    }
    // The text as it stands, then its signatures as planned for the key
    // file (see planSignatures), armored again.
    const Plan plan = planSignatures(packets, keyIdsOf(ffi.get()));
    std::vector<unsigned char> rebuilt(message.begin() + static_cast<std::ptrdiff_t>(begin),
                                       message.begin() + static_cast<std::ptrdiff_t>(armorAt));
    std::vector<unsigned char> armored;
    if (!armorSignatures(plan.stream, armored)) return result;
    rebuilt.insert(rebuilt.end(), armored.begin(), armored.end());

    Input input = memoryInput(rebuilt);
    rnp_output_t output = nullptr;
    // The text is never longer than the message it was read from.
    if (!input || rnp_output_to_memory(&output, rebuilt.size()) != RNP_SUCCESS) return result;
    Output owned(output);
    rnp_op_verify_t op = nullptr;
    if (rnp_op_verify_create(&op, ffi.get(), input.get(), output) != RNP_SUCCESS) return result;
    VerifyOp verifyOp(op);
    (void)rnp_op_verify_execute(op);
    result = judgeAll(ffi.get(), op, plan, keyFile);
    // The signatures follow the text: once they are read, so is all of it.
    uint8_t* buffer = nullptr;
    size_t length = 0;
    if (result.outcome != Outcome::Damaged &&
        rnp_output_memory_get_buf(output, &buffer, &length, false) == RNP_SUCCESS && length > 0) {
        text.assign(reinterpret_cast<const char*>(buffer), length);
    }
    return result;
}

}  // namespace OpenPgp

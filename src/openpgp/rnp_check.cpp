#include "rnp_check.h"

#include "packet_count.h"

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <cstdint>
#include <cstring>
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
using Ffi = std::unique_ptr<rnp_ffi_st, FfiFree>;
using Input = std::unique_ptr<rnp_input_st, InputFree>;
using VerifyOp = std::unique_ptr<rnp_op_verify_st, VerifyFree>;
using KeyHandle = std::unique_ptr<rnp_key_handle_st, KeyFree>;
using SignatureHandle = std::unique_ptr<rnp_signature_handle_st, SignatureFree>;
using Text = std::unique_ptr<char, BufferFree>;

// A new context with no keys. Nothing here loads or saves a keyring, so it
// reads and writes no file; what the library logs goes to the helper's
// standard error, which is the null device.
Ffi newFfi() {
    rnp_ffi_t ffi = nullptr;
    if (rnp_ffi_create(&ffi, "GPG", "GPG") != RNP_SUCCESS) return nullptr;
    return Ffi(ffi);
}

Input memoryInput(const std::vector<unsigned char>& bytes) {
    static const uint8_t kNoBytes = 0;
    rnp_input_t input = nullptr;
    if (rnp_input_from_memory(&input, bytes.empty() ? &kNoBytes : bytes.data(), bytes.size(), false) !=
        RNP_SUCCESS) {
        return nullptr;
    }
    return Input(input);
}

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

// The signatures of signatureFile checked over data with the keys of ffi.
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

Input dataInput(OpenPgp::DataSource& data) {
    rnp_input_t input = nullptr;
    if (rnp_input_from_callback(&input, readData, nullptr, &data) != RNP_SUCCESS) return nullptr;
    return Input(input);
}

size_t signatureCount(rnp_op_verify_t op) {
    size_t count = 0;
    return rnp_op_verify_get_signature_count(op, &count) == RNP_SUCCESS ? count : 0;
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

// A user ID is the signer's own text: control characters would break the
// line it is shown on.
std::string printable(std::string shown) {
    for (char& c : shown) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) c = '?';
    }
    return shown;
}

// A text the library hands out through get(&text), or "" when it has none.
template <typename Get>
std::string textFrom(Get get) {
    char* text = nullptr;
    const rnp_result_t result = get(&text);
    Text owned(text);
    return result == RNP_SUCCESS && owned ? std::string(owned.get()) : std::string();
}

// The primary key of key (itself, for a primary key), from the key file.
KeyHandle primaryOf(rnp_ffi_t ffi, rnp_key_handle_t key) {
    bool sub = false;
    if (rnp_key_is_sub(key, &sub) != RNP_SUCCESS) return nullptr;
    const std::string primary = textFrom([&](char** text) {
        return sub ? rnp_key_get_primary_fprint(key, text) : rnp_key_get_fprint(key, text);
    });
    if (primary.empty()) return nullptr;
    rnp_key_handle_t found = nullptr;
    if (rnp_locate_key(ffi, "fingerprint", primary.c_str(), &found) != RNP_SUCCESS) return nullptr;
    return KeyHandle(found);
}

bool isRevoked(rnp_key_handle_t key) {
    bool revoked = false;
    return key != nullptr && rnp_key_is_revoked(key, &revoked) == RNP_SUCCESS && revoked;
}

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
        case OpenPgp::Outcome::SignatureExpired:
            return 3;
        case OpenPgp::Outcome::HashRefused:
            return 4;
        case OpenPgp::Outcome::Valid:
            return 6;
        case OpenPgp::Outcome::AnotherKey:
            return 7;
        default:  // Failed; no signature is judged Damaged or KeyUnusable
            return 5;
    }
}

// Who made the signature: the key of the key file that did, or, for one
// made by another key, what the signature itself names.
void nameSigner(rnp_ffi_t ffi, rnp_op_verify_signature_t signature, rnp_key_handle_t key, OpenPgp::Result& about) {
    if (key != nullptr) {
        about.fingerprint = grouped(textFrom([&](char** text) { return rnp_key_get_fprint(key, text); }));
        KeyHandle primary = primaryOf(ffi, key);
        if (primary) {
            about.userId =
                printable(textFrom([&](char** text) { return rnp_key_get_primary_uid(primary.get(), text); }));
        }
        return;
    }
    rnp_signature_handle_t handle = nullptr;
    if (rnp_op_verify_signature_get_handle(signature, &handle) != RNP_SUCCESS) return;
    SignatureHandle owned(handle);
    about.fingerprint = grouped(textFrom([&](char** text) { return rnp_signature_get_key_fprint(handle, text); }));
    if (about.fingerprint.empty()) {
        about.keyId = textFrom([&](char** text) { return rnp_signature_get_keyid(handle, text); });
    }
}

// The library checks the data and the key's validity at the signature's
// time; what it cannot tell apart for a refused signature (a revoked or
// expired key, a hash it no longer accepts, changed bytes), the key and the
// signature's own fields do.
OpenPgp::Result judge(rnp_ffi_t ffi, rnp_op_verify_signature_t signature) {
    OpenPgp::Result out;
    const rnp_result_t status = rnp_op_verify_signature_get_status(signature);
    rnp_key_handle_t found = nullptr;
    KeyHandle key;
    if (rnp_op_verify_signature_get_key(signature, &found) == RNP_SUCCESS) key.reset(found);
    nameSigner(ffi, signature, key.get(), out);
    if (status == RNP_ERROR_KEY_NOT_FOUND || !key) {
        out.outcome = status == RNP_ERROR_KEY_NOT_FOUND ? OpenPgp::Outcome::AnotherKey : OpenPgp::Outcome::Failed;
        return out;
    }

    uint32_t created = 0;
    uint32_t expires = 0;
    (void)rnp_op_verify_signature_get_times(signature, &created, &expires);
    // Till when the key could sign: its expiry, or its revocation. A key
    // retired or superseded keeps the signatures it made before; one revoked
    // as compromised, or for no reason given, was never to be trusted, and
    // the library gives 0 then, as for a key never valid at all.
    uint64_t validTill = 0;
    const bool knowsValidity = rnp_key_valid_till64(key.get(), &validTill) == RNP_SUCCESS;
    if (!knowsValidity || validTill < created) {
        if (isRevoked(key.get()) || isRevoked(primaryOf(ffi, key.get()).get())) {
            out.outcome = OpenPgp::Outcome::KeyRevoked;
        } else if (knowsValidity && validTill != 0) {
            out.outcome = OpenPgp::Outcome::KeyExpired;
        } else {
            // Never valid (a subkey without a valid binding): no signer at
            // all, and the user ID of the primary key it claims is not its
            // own to show.
            out.outcome = OpenPgp::Outcome::Invalid;
            out.userId.clear();
        }
        return out;
    }

    switch (status) {
        case RNP_SUCCESS:
            out.outcome = OpenPgp::Outcome::Valid;
            return out;
        case RNP_ERROR_SIGNATURE_EXPIRED:
            out.outcome = OpenPgp::Outcome::SignatureExpired;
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

// How many signatures the library reads in the file, checked against no key
// and no data: it only parses them, which costs next to nothing.
size_t signaturesIn(const std::vector<unsigned char>& bytes) {
    Ffi ffi = newFfi();
    Input signatures = memoryInput(bytes);
    NoData none;
    Input data = dataInput(none);
    if (!ffi || !signatures || !data) return 0;
    VerifyOp op = runVerify(ffi.get(), signatures, data);
    return op ? signatureCount(op.get()) : 0;
}

}  // namespace

namespace OpenPgp {

Read readSignature(const std::vector<unsigned char>& bytes) {
    if (!looksLikeSignature(bytes)) return Read::Other;
    return signaturesIn(bytes) > 0 ? Read::Done : Read::Damaged;
}

Result verify(const std::vector<unsigned char>& keyFile, const std::vector<unsigned char>& signatureFile,
              DataSource& data) {
    Result result;
    // The caps come before the library checks anything.
    const KeyFileCount keysHeld = countKeys(keyFile);
    if (keysHeld.keys > kMostKeys) result.outcome = Outcome::TooManyKeys;
    else if (keysHeld.mostUserIds > kMostUserIds) result.outcome = Outcome::TooManyUserIds;
    else if (signaturesIn(signatureFile) > kMostSignatures) result.outcome = Outcome::TooManySignatures;
    if (result.outcome != Outcome::Failed) return result;

    Ffi ffi = newFfi();
    if (!ffi) return result;

    {
        Input keys = memoryInput(keyFile);
        char* imported = nullptr;
        const bool importedKeys =
            keys && rnp_import_keys(ffi.get(), keys.get(), RNP_LOAD_SAVE_PUBLIC_KEYS, &imported) == RNP_SUCCESS;
        Text report(imported);  // what was imported, as JSON; not needed here
        if (!importedKeys) {
            result.outcome = Outcome::KeyUnusable;
            return result;
        }
        size_t count = 0;
        if (rnp_get_public_key_count(ffi.get(), &count) != RNP_SUCCESS || count == 0) {
            result.outcome = Outcome::KeyUnusable;
            return result;
        }
    }

    Input signatures = memoryInput(signatureFile);
    Input input = dataInput(data);
    if (!signatures || !input) return result;
    VerifyOp op = runVerify(ffi.get(), signatures, input);
    if (!op) return result;
    const size_t count = signatureCount(op.get());
    if (count == 0) {
        result.outcome = Outcome::Damaged;
        return result;
    }

    // The worst signature by a key of the key file decides; with none, the
    // first signature names the key to look for.
    for (size_t i = 0; i < count; ++i) {
        rnp_op_verify_signature_t signature = nullptr;
        if (rnp_op_verify_get_signature_at(op.get(), i, &signature) != RNP_SUCCESS) return Result{};
        Result judged = judge(ffi.get(), signature);
        if (i == 0 || severity(judged.outcome) < severity(result.outcome)) result = std::move(judged);
    }
    return result;
}

}  // namespace OpenPgp

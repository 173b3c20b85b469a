#include "blake2b.h"

#include <sodium.h>

#include <new>

namespace Blake2b {

static_assert(kDigestLength == crypto_generichash_blake2b_BYTES_MAX, "BLAKE2b-512 is BLAKE2b's longest output");

// libsodium's compression functions read the state with aligned vector
// loads: it must sit on a 64-byte boundary, which its type asks of new
// (C++17 aligned new).
static_assert(alignof(crypto_generichash_blake2b_state) >= 64, "libsodium's BLAKE2b state needs 64-byte alignment");
struct Stream::State {
    crypto_generichash_blake2b_state sodium;
};

Stream::Stream() {
    // sodium_init() chooses the implementation for this processor; later
    // calls, from any thread, only return 1.
    if (sodium_init() < 0) return;
    state_.reset(new (std::nothrow) State);
    if (state_ && crypto_generichash_blake2b_init(&state_->sodium, nullptr, 0, kDigestLength) != 0) state_.reset();
}

Stream::~Stream() = default;

bool Stream::ok() const {
    return state_ != nullptr;
}

void Stream::update(const unsigned char* data, size_t length) {
    if (state_) crypto_generichash_blake2b_update(&state_->sodium, data, length);
}

Digest Stream::finish() {
    Digest digest{};
    if (state_ && crypto_generichash_blake2b_final(&state_->sodium, digest.data(), digest.size()) != 0) digest.fill(0);
    return digest;
}

}  // namespace Blake2b

#pragma once
// BLAKE2b-512, the digest minisign's prehashed signatures sign, computed by
// libsodium, which picks the fastest of its forms (AVX2 and others) for the
// processor it runs on.

#include <array>
#include <cstddef>
#include <memory>

namespace Blake2b {

constexpr size_t kDigestLength = 64;
using Digest = std::array<unsigned char, kDigestLength>;

// BLAKE2b-512 (unkeyed) of data given in pieces.
class Stream {
public:
    Stream();  // never throws; ok() tells whether it can hash
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // False when libsodium could not start or memory ran out; update() and
    // finish() then do nothing, and finish() gives zeros.
    bool ok() const;
    void update(const unsigned char* data, size_t length);
    Digest finish();  // once, after the last update

private:
    struct State;  // libsodium's state; sodium.h stays out of the header
    std::unique_ptr<State> state_;
};

}  // namespace Blake2b

#pragma once
// The four digests the program offers, in the order the window shows them.
// The window's boxes, recognition by length, qv-verify's ALGO argument and the
// engine's OpenSSL name all come from this one table.

#include <cstddef>
#include <cstdint>
#include <string>

struct Digest {
    const char* label;        // as the window shows it
    const char* opensslName;  // as OpenSSL knows it, and as qv-verify takes it
    std::size_t hexDigits;    // length of the digest written in hexadecimal
};

inline constexpr Digest kDigests[] = {
    {"MD5", "MD5", 32},
    {"SHA-1", "SHA1", 40},
    {"SHA-256", "SHA256", 64},
    {"SHA-512", "SHA512", 128},
};
inline constexpr int32_t kDigestCount = static_cast<int32_t>(sizeof kDigests / sizeof kDigests[0]);

// The row of an index into the table; an index outside it gives SHA-256.
const Digest& digestAt(int32_t index);

// The row whose OpenSSL name is name, letter case aside, or nullptr.
const Digest* digestNamed(const std::string& name);

#pragma once
// The four digests the program offers, in the order the window shows them,
// which is also their order of strength, weakest first: a checksum list that
// gives a file several digests is read for the one latest in this table.
// The window's boxes, recognition by length, qv-verify's ALGO argument, the
// engine's OpenSSL name and the names pasted checksum lines give all come
// from this one table.

#include <cstddef>
#include <cstdint>
#include <string>

struct Digest {
    const char* label;        // as the window shows it
    const char* opensslName;  // as OpenSSL knows it, and as qv-verify takes it
    std::size_t hexDigits;    // length of the digest written in hexadecimal
    // The names a checksum line gives it, letter case aside: "SHA256 (f) =
    // ..." as sha256sum --tag, shasum --tag and the BSD tools write it,
    // "SHA2-256(f)= ..." as openssl dgst writes it (older OpenSSL wrote
    // "SHA256(f)= ..."), "sha256:..." as container registries write it,
    // "SHA256: ..." as Debian's Packages index does. A name slot may be
    // nullptr.
    const char* lineNames[2];
};

inline constexpr Digest kDigests[] = {
    {"MD5", "MD5", 32, {"MD5", nullptr}},
    {"SHA-1", "SHA1", 40, {"SHA1", "SHA-1"}},
    {"SHA-256", "SHA256", 64, {"SHA256", "SHA2-256"}},
    {"SHA-512", "SHA512", 128, {"SHA512", "SHA2-512"}},
};
inline constexpr int32_t kDigestCount = static_cast<int32_t>(sizeof kDigests / sizeof kDigests[0]);

// A digest's bytes as the table's texts write it: lowercase hexadecimal.
std::string hexText(const unsigned char* bytes, size_t length);
// ASCII-only lower-casing, as digests are compared; every other byte is
// copied unchanged.
std::string toLower(const std::string& text);

// A digest computed piece by piece through OpenSSL, named by its OpenSSL
// name; ok() is false for a name OpenSSL does not know.
class DigestStream {
public:
    explicit DigestStream(const std::string& opensslName);
    ~DigestStream();
    DigestStream(const DigestStream&) = delete;
    DigestStream& operator=(const DigestStream&) = delete;

    bool ok() const { return ctx_ != nullptr; }
    bool update(const unsigned char* bytes, size_t length);
    // The digest as hexText writes it, or "" when OpenSSL failed.
    std::string finish();

private:
    struct evp_md_ctx_st* ctx_ = nullptr;
};

// The row of an index into the table; an index outside it gives SHA-256.
const Digest& digestAt(int32_t index);

// The row whose OpenSSL name is name, letter case aside, or nullptr.
const Digest* digestNamed(const std::string& name);

// The index of the row that a checksum line names by name, one of its
// lineNames letter case aside, or -1.
int32_t digestNamedInLine(const std::string& name);

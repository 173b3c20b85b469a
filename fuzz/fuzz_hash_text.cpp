// The typed-digest tests, the reading of pasted text and the icon-kind lookup
// on arbitrary bytes, each compared with a plain restatement of its rule.

#include "file_utils.h"
#include "digests.h"
#include "hash_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The table's row of that many hexadecimal digits, found by reading every row.
const Digest* expectedDigest(size_t length) {
    const Digest* found = nullptr;
    for (const Digest& d : kDigests) {
        if (d.hexDigits != length) continue;
        if (found != nullptr) std::abort();  // two rows of one length: recognition is ambiguous
        found = &d;
    }
    return found;
}

long long rowOf(const Digest* d) { return d == nullptr ? -1 : static_cast<long long>(d - kDigests); }

bool isHexDigit(unsigned char c) {
    static const char digits[] = "0123456789abcdefABCDEF";
    for (const char* d = digits; *d != '\0'; ++d) {
        if (c == static_cast<unsigned char>(*d)) return true;
    }
    return false;
}

// The extension is taken from the final component only: from its last dot to
// its end. ".", ".." and a name whose only dot leads it have none.
FileIcon expectedIcon(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return FileIcon::Unknown;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return FileIcon::Unknown;
    std::string ext = name.substr(dot);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    if (ext == ".mp4" || ext == ".mkv" || ext == ".avi") return FileIcon::Video;
    if (ext == ".mp3" || ext == ".wav") return FileIcon::Audio;
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") return FileIcon::Image;
    if (ext == ".pdf" || ext == ".txt") return FileIcon::Document;
    return FileIcon::Unknown;
}

[[noreturn]] void mismatch(const char* what, long long got, long long want) {
    std::fprintf(stderr, "%s: got %lld, expected %lld\n", what, got, want);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The digest field hands the tests a NUL-terminated buffer; bytes after
    // an embedded NUL must not count.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    size_t length = 0;
    bool allHex = true;
    while (text[length] != '\0') {
        if (!isHexDigit(static_cast<unsigned char>(text[length]))) allHex = false;
        ++length;
    }

    const int32_t digest = detectHashAlgorithm(text.data());
    if (digest != rowOf(expectedDigest(length))) mismatch("detectHashAlgorithm", digest, rowOf(expectedDigest(length)));
    const bool hex = isHexString(text.data());
    if (hex != allHex) mismatch("isHexString", hex, allHex);

    // Pasted text, embedded NULs included: a digest that may be compared is
    // exactly that: hexadecimal, of the row's length, with no whitespace.
    const std::string pastedText(reinterpret_cast<const char*>(data), size);
    const PastedDigest pasted = readPastedDigest(pastedText);
    if (pasted.algorithm < -1 || pasted.algorithm >= kDigestCount) mismatch("readPastedDigest row", pasted.algorithm, -1);
    if (pasted.digest.size() > size) mismatch("readPastedDigest length", static_cast<long long>(pasted.digest.size()), static_cast<long long>(size));
    for (int32_t k = 0; k < kDigestCount; ++k) {
        if (hashTextProblem(pasted, k) != nullptr) continue;
        if (pasted.digest.size() != kDigests[k].hexDigits) {
            mismatch("comparable digest's length", static_cast<long long>(pasted.digest.size()),
                     static_cast<long long>(kDigests[k].hexDigits));
        }
        for (const char c : pasted.digest) {
            if (!isHexDigit(static_cast<unsigned char>(c))) mismatch("comparable digest's byte", c, '0');
        }
    }

    // Paths are whole byte strings, embedded NULs included.
    const std::string path(reinterpret_cast<const char*>(data), size);
    const FileIcon icon = getFileIconForPath(path);
    if (icon != expectedIcon(path)) {
        mismatch("getFileIconForPath", static_cast<long long>(icon),
                 static_cast<long long>(expectedIcon(path)));
    }
    return 0;
}

#include "digests.h"

#include <algorithm>

const Digest& digestAt(int32_t index) {
    return index >= 0 && index < kDigestCount ? kDigests[index] : kDigests[2];
}

const Digest* digestNamed(const std::string& name) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto sameLetters = [&fold](char a, char b) { return fold(a) == fold(b); };
    for (const Digest& d : kDigests) {
        const std::string row = d.opensslName;
        if (std::equal(name.begin(), name.end(), row.begin(), row.end(), sameLetters)) return &d;
    }
    return nullptr;
}

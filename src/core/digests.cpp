#include "digests.h"

#include <algorithm>

const Digest& digestAt(int32_t index) {
    return index >= 0 && index < kDigestCount ? kDigests[index] : kDigests[2];
}

namespace {

// Names are ASCII: only its letters have a case to set aside.
bool sameLetters(const std::string& text, const char* name) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const std::string row = name;
    return std::equal(text.begin(), text.end(), row.begin(), row.end(),
                      [&fold](char a, char b) { return fold(a) == fold(b); });
}

}  // namespace

const Digest* digestNamed(const std::string& name) {
    for (const Digest& d : kDigests) {
        if (sameLetters(name, d.opensslName)) return &d;
    }
    return nullptr;
}

int32_t digestNamedInLine(const std::string& name) {
    for (int32_t k = 0; k < kDigestCount; ++k) {
        for (const char* lineName : kDigests[k].lineNames) {
            if (lineName != nullptr && sameLetters(name, lineName)) return k;
        }
    }
    return -1;
}

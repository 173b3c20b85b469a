#include "digests.h"

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool sameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

const Digest* digestNamed(const std::string& name) {
    for (const Digest& d : kDigests) {
        if (sameIgnoringCase(name, d.opensslName)) return &d;
    }
    return nullptr;
}

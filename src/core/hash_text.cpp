#include "hash_text.h"

#include <cstring>

const Digest* detectDigest(const char* text) {
    const std::size_t length = std::strlen(text);
    for (const Digest& d : kDigests) {
        if (d.hexDigits == length) return &d;
    }
    return nullptr;
}

bool isHexString(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

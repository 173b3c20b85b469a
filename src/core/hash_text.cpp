#include "hash_text.h"

#include <cstring>

#include "digests.h"

int32_t detectHashAlgorithm(const char* text) {
    const std::size_t length = std::strlen(text);
    for (int32_t k = 0; k < kDigestCount; ++k) {
        if (kDigests[k].hexDigits == length) return k;
    }
    return -1;
}

bool isHexString(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

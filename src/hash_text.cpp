/*
 * Classifies typed digest text: its length picks the algorithm index, and a scan checks for hex
 * digits.
 */
#include "hash_text.h"

#include <cstring>

int detectHashAlgorithm(const char* text) {
    switch (std::strlen(text)) {
        case 32: return 0;
        case 40: return 1;
        case 64: return 2;
        case 128: return 3;
        default: return -1;
    }
}

bool isHexString(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // An empty string has no byte to reject, so it passes.
        if (!hex) return false;
    }
    return true;
}

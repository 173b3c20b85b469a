#pragma once
// Tests on the digest text the user types.

#include <cstdint>

// The index into the digest table whose hexadecimal length equals
// strlen(text), or -1. Only the length counts, not the characters.
int32_t detectHashAlgorithm(const char* text);

// True when every byte before the terminating NUL is an ASCII hex digit.
bool isHexString(const char* text);

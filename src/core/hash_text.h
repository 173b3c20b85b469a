#pragma once
// Tests on the digest text the user types.

#include "digests.h"

// The digest whose hexadecimal length equals strlen(text), or nullptr.
const Digest* detectDigest(const char* text);

// True when every byte before the terminating NUL is an ASCII hex digit.
bool isHexString(const char* text);

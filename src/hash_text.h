#pragma once
// Tests on the digest text the user types.

// Index of the algorithm whose hexadecimal length equals strlen(text):
// 32 -> 0 (MD5), 40 -> 1 (SHA-1), 64 -> 2 (SHA-256), 128 -> 3 (SHA-512), else -1.
int detectHashAlgorithm(const char* text);

// True when every byte before the terminating NUL is an ASCII hex digit.
bool isHexString(const char* text);

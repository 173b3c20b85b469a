#pragma once
// Digest text as people type or paste it: a bare digest, or one checksum line
// of the kind sha256sum, sha256sum --tag or openssl dgst prints. The window
// and the engine both read it here, so that what the field says about the
// text and what Verify Hash does with it never disagree.

#include <cstdint>
#include <string>

// The index into the digest table whose hexadecimal length equals
// strlen(text), or -1. Only the length counts, not the characters.
int32_t detectHashAlgorithm(const char* text);

// True when every byte before the terminating NUL is an ASCII hex digit.
bool isHexString(const char* text);

// What keeps pasted text from being a digest, whatever the algorithm.
enum class HashTextProblem {
    None,
    Empty,             // nothing but whitespace
    UnknownAlgorithm,  // a checksum line names an algorithm the table lacks
    NotHexadecimal,
    UnknownLength,  // hexadecimal, but no algorithm has that length
};

struct PastedDigest {
    std::string digest;           // the digest's text, without the whitespace around it
    int32_t namedAlgorithm = -1;  // the table row a BSD or OpenSSL line names, or -1
    int32_t algorithm = -1;       // the named row, else the row of the digest's length, or -1
    std::string fileName;         // the file a checksum line is for, unescaped; "" for a bare digest
    HashTextProblem problem = HashTextProblem::None;
};

// Reads a field's text. Whitespace before and after counts for nothing. A
// line in one of the three forms gives its digest and file name:
//   HEX  NAME or HEX *NAME             (sha256sum, md5sum, ...)
//   SHA256 (NAME) = HEX                (sha256sum --tag, shasum --tag, BSD)
//   SHA2-256(NAME)= HEX                (openssl dgst)
// each possibly led by a backslash, meaning that NAME has "\\" for a
// backslash and "\n" for a line break, as coreutils writes such names.
// Anything else is taken whole as the digest.
PastedDigest readPastedDigest(const std::string& text);

// The sentence that says why the text cannot be compared with a digest of the
// table row algorithm, or nullptr when it can: its digest is hexadecimal, has
// exactly that row's length, and any algorithm its line names is that row.
const char* hashTextProblem(const PastedDigest& pasted, int32_t algorithm);
// For the same text: what to do about it, or nullptr when it can be compared.
const char* hashTextNextStep(const PastedDigest& pasted, int32_t algorithm);

// The name a checksum line gives when it is another file's than the one at
// selectedPath (their last components differ), or "" when it is that file's
// or names none.
std::string lineForAnotherFile(const PastedDigest& pasted, const std::string& selectedPath);

// The last component of a '/'-separated path, as a checksum line names a file.
std::string lastPathComponent(const std::string& path);

#pragma once
// Digest text as people type or paste it: a bare digest, or one checksum line
// of the kind sha256sum, sha256sum --tag, openssl dgst or gpg --print-md
// prints. The window and the engine both read it here, so that what the field
// says about the text and what Verify Hash does with it never disagree; the
// checksum list reads each of its lines here too, so that every line form has
// one home.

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
    int32_t namedAlgorithm = -1;  // the table row the line names, or -1
    int32_t algorithm = -1;       // the named row, else the row of the digest's length, or -1
    std::string fileName;         // the file a checksum line is for, unescaped; "" when it names none
    HashTextProblem problem = HashTextProblem::None;
    // The digest came in gpg --print-md's groups, which a list may wrap onto
    // the lines after the one that names the file.
    bool grouped = false;
};

// Reads a field's text. Whitespace before and after counts for nothing. A
// line in one of these forms gives its digest, and the file it names:
//   HEX  NAME or HEX *NAME             (sha256sum, md5sum, ...)
//   SHA256 (NAME) = HEX                (sha256sum --tag, shasum --tag, BSD)
//   SHA2-256(NAME)= HEX                (openssl dgst)
//   NAME: BA7816BF 8F01CFEA ...        (gpg --print-md, its groups possibly
//   NAME: SHA256 = BA7816BF ...         wrapped onto further lines)
//   sha256:HEX or SHA256: HEX          (container registries, Debian's
//                                       Packages index: no file named)
// the first two possibly led by a backslash, meaning that NAME has "\\"
// for a backslash and "\n" for a line break, as coreutils writes such names.
// The algorithm names are the digest table's, letter case aside. Anything
// else is taken whole as the digest.
PastedDigest readPastedDigest(const std::string& text);

// The same reading of one entry of a checksum list, which the list has cut
// out itself: a line without its line end and the blanks before it (a name
// may end in spaces), or a gpg --print-md line with the group lines after it.
PastedDigest readChecksumEntry(const std::string& entry);

// True when line holds nothing but groups of one to eight hexadecimal digits
// between blanks: how gpg --print-md goes on with a digest that did not fit
// on the line before.
bool isDigestGroupLine(const std::string& line);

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

#pragma once
// Checksum lists as publishers ship them beside their downloads (SHA256SUMS,
// sha256sum.txt, CHECKSUM, Apache's one-file NAME.sha512): the text of a
// list in, the line it gives one file out. Each line is read by hash_text,
// the home of every line form; this unit knows what a list adds around them:
// comments, blank lines, line ends, the lines gpg --print-md wraps a digest
// onto, which line belongs to which file, and which to take.

#include <cstdint>
#include <string>
#include <string_view>

#include "hash_text.h"

namespace ChecksumList {

enum class Found {
    Line,         // a line gives the file a digest that may be compared
    NoLine,       // no line names the file
    Contradicts,  // two lines give the file different digests of one algorithm
    NoDigest,     // lines name the file, but none holds a digest that may be compared
};

struct Match {
    Found found = Found::NoLine;
    // Line: the line taken. NoDigest: the first line that names the file.
    // Contradicts: the first of the two.
    uint64_t lineNumber = 0;       // 1 for the first line, as an editor numbers them
    PastedDigest digest;           // what that line holds
    uint64_t otherLineNumber = 0;  // Contradicts: the second of the two
};

// Finds the line of the list text for the file named fileName (the last part
// of its path). A line is for it when the last part of the name it gives,
// "./" and folders aside, is fileName exactly. Of several lines for it, the
// one of the strongest algorithm is taken (the first of equal ones); two of
// one algorithm whose digests differ make the list contradict itself. A list
// of one line that names no file (a bare digest, Apache's NAME.sha512) is for
// the file that listName, the list's own file name, names without its last
// extension.
Match findLine(std::string_view text, const std::string& fileName, const std::string& listName);

// What publishers name a list's detached signature: the list's own name
// and one of these (SHA256SUMS.gpg, SHA256SUMS.asc, SHA256SUMS.sign, ...).
constexpr const char* kSignatureSuffixes[] = {".gpg", ".asc", ".sig", ".sign", ".minisig"};

// The path of the first regular file named like the list and one of those
// suffixes, in that order, that lies beside it; "" when none does. What the
// file holds is for the check to find out.
std::string signatureBeside(const std::string& listPath);

}  // namespace ChecksumList

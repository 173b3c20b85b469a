#include "hash_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "digests.h"
#include "file_utils.h"

namespace {

// What keeps a text from being compared, and what to do about it.
struct Problem {
    const char* sentence;
    const char* nextStep;
};
const Problem kEmpty = {"Enter the expected hash first.",
                        "Paste the digest the publisher gives beside the download, then verify."};
const Problem kUnknownAlgorithm = {"Unknown hash algorithm",
                                   "Only MD5, SHA-1, SHA-256 and SHA-512 can be checked: look for a line of one of those."};
const Problem kNotHexadecimal = {"Hash must be hexadecimal",
                                 "A digest has only the digits 0-9 and the letters a-f: check what was pasted."};
const Problem kUnknownLength = {"Unknown hash length",
                                "Digests have 32, 40, 64 or 128 digits (MD5, SHA-1, SHA-256, SHA-512): check what was pasted."};
const Problem kLengthMismatch = {"Length does not match selected algorithm",
                                 "Tick the algorithm of the digest's length, or edit the text to have it recognised again."};

const char* const kWhitespace = " \t\r\n\v\f";

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A checksum line is one line; a name holding a raw line break is part of a
// paste of several lines, which is no single line at all.
bool isOneLine(const std::string& name) { return name.find_first_of("\r\n") == std::string::npos; }

// coreutils marks a line whose name holds a backslash or a line break with a
// leading backslash and writes those as "\\" and "\n" ("\r" in later versions).
std::string unescapeName(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) {
            const char next = name[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += name[i];
        }
    }
    return out;
}

struct Line {
    std::string digest;
    std::string name;
    std::string algorithmName;  // "" for the forms that name none
    bool grouped = false;
};

std::size_t nameLength(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && isNameCharacter(text[n])) ++n;
    return n;
}

bool isHexRun(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isHexDigit); }

// The words of a text between any whitespace, line ends included, one at a
// time: a wrapped digest may run over a whole list.
class Words {
public:
    explicit Words(std::string_view text) : text_(text) {}
    bool next(std::string_view& word) {
        const std::size_t start = text_.find_first_not_of(kWhitespace);
        if (start == std::string_view::npos) return false;
        const std::size_t end = std::min(text_.find_first_of(kWhitespace, start), text_.size());
        word = text_.substr(start, end - start);
        text_.remove_prefix(end);
        return true;
    }

private:
    std::string_view text_;
};

// gpg --print-md writes two, four or eight digits to a group.
bool isDigestGroup(std::string_view word) { return word.size() <= 8 && isHexRun(word); }

// "SHA256 (NAME) = HEX" or "SHA2-256(NAME)= HEX".
bool readTaggedLine(const std::string& body, Line& line) {
    const std::size_t n = nameLength(body);
    if (n == 0) return false;
    const bool bsd = body.compare(n, 2, " (") == 0;
    if (!bsd && body.compare(n, 1, "(") != 0) return false;
    const std::size_t nameStart = n + (bsd ? 2 : 1);
    const char* separator = bsd ? ") = " : ")= ";
    const std::size_t end = body.rfind(separator);
    if (end == std::string::npos || end < nameStart) return false;
    line.algorithmName = body.substr(0, n);
    line.name = body.substr(nameStart, end - nameStart);
    line.digest = body.substr(end + std::strlen(separator));
    return isOneLine(line.name);
}

// "HEX  NAME" or "HEX *NAME". The digest must be hexadecimal here: text with
// two spaces in it is otherwise no line, only text that is not a digest.
bool readGnuLine(const std::string& body, Line& line) {
    std::size_t n = 0;
    while (n < body.size() && isHexDigit(body[n])) ++n;
    if (n == 0 || n + 2 >= body.size() || body[n] != ' ' || (body[n + 1] != ' ' && body[n + 1] != '*')) return false;
    line.digest = body.substr(0, n);
    line.name = body.substr(n + 2);
    line.algorithmName.clear();
    return isOneLine(line.name);
}

// "sha256:HEX" or "SHA256: HEX": an algorithm's name, a colon, one run of
// digits, and no file named.
bool readPrefixedDigest(const std::string& body, Line& line) {
    const std::size_t n = nameLength(body);
    if (n == 0 || n == body.size() || body[n] != ':') return false;
    const std::size_t digest = body.find_first_not_of(" \t", n + 1);
    if (digest == std::string::npos || !isHexRun(std::string_view(body).substr(digest))) return false;
    line.algorithmName = body.substr(0, n);
    line.digest = body.substr(digest);
    line.name.clear();
    return true;
}

// "NAME: BA7816BF 8F01CFEA ..." or, for all algorithms at once, "NAME:
// SHA256 = BA7816BF ...", as gpg --print-md prints them. The name ends at the
// last colon followed by a space, or ending, the first line (the groups hold
// none; a digest written with colons between its bytes has no space after
// them); the groups may go on over the lines after it, and after a long name
// they start on the next one.
bool readPrintMdLine(const std::string& body, Line& line) {
    const std::string_view first = std::string_view(body).substr(0, body.find('\n'));
    std::size_t colon = first.rfind(": ");
    if (colon == std::string_view::npos && !first.empty() && first.back() == ':') colon = first.size() - 1;
    if (colon == std::string_view::npos || colon == 0) return false;
    Words words(std::string_view(body).substr(colon + 1));
    std::string algorithmName;
    Words afterName = words;
    std::string_view name, equals;
    if (afterName.next(name) && afterName.next(equals) && equals == "=" && nameLength(name) == name.size()) {
        algorithmName = name;
        words = afterName;
    }
    std::string digest;
    std::string_view word;
    while (words.next(word)) {
        if (!isDigestGroup(word)) return false;
        digest += word;
    }
    line.name = body.substr(0, colon);
    line.digest = digest;
    line.algorithmName = algorithmName;
    line.grouped = true;
    return isOneLine(line.name);
}

}  // namespace

int32_t detectHashAlgorithm(const char* text) {
    const std::size_t length = std::strlen(text);
    for (int32_t k = 0; k < kDigestCount; ++k) {
        if (kDigests[k].hexDigits == length) return k;
    }
    return -1;
}

bool isHexString(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        if (!isHexDigit(*p)) return false;
    }
    return true;
}

PastedDigest readPastedDigest(const std::string& text) {
    const std::size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string::npos) return readChecksumEntry("");
    return readChecksumEntry(text.substr(first, text.find_last_not_of(kWhitespace) - first + 1));
}

PastedDigest readChecksumEntry(const std::string& entry) {
    PastedDigest pasted;
    if (entry.find_first_not_of(kWhitespace) == std::string::npos) {
        pasted.problem = HashTextProblem::Empty;
        return pasted;
    }

    const bool escaped = entry[0] == '\\';
    const std::string body = escaped ? entry.substr(1) : entry;
    Line line;
    const bool read = readTaggedLine(body, line) || readGnuLine(body, line) ||
                      (!escaped && (readPrefixedDigest(entry, line) || readPrintMdLine(entry, line)));
    bool namesAlgorithm = false;
    if (read) {
        pasted.digest = line.digest;
        pasted.fileName = escaped ? unescapeName(line.name) : line.name;
        pasted.grouped = line.grouped;
        namesAlgorithm = !line.algorithmName.empty();
        if (namesAlgorithm) pasted.namedAlgorithm = digestNamedInLine(line.algorithmName);
    } else {
        pasted.digest = entry;
    }

    // A line's name chooses the algorithm; a name the table lacks chooses
    // none, so that a SHA3-256 line is never taken for SHA-256 by its length.
    if (namesAlgorithm) {
        pasted.algorithm = pasted.namedAlgorithm;
        if (pasted.algorithm == -1) {
            pasted.problem = HashTextProblem::UnknownAlgorithm;
            return pasted;
        }
    } else {
        pasted.algorithm = detectHashAlgorithm(pasted.digest.c_str());
    }
    // A NUL inside the text would end the digest early for the C string
    // tests, so it is looked for explicitly.
    const bool hex = pasted.digest.find('\0') == std::string::npos && isHexString(pasted.digest.c_str());
    if (!hex) {
        pasted.problem = HashTextProblem::NotHexadecimal;
    } else if (pasted.algorithm == -1) {
        pasted.problem = HashTextProblem::UnknownLength;
    }
    return pasted;
}

bool isDigestGroupLine(const std::string& line) {
    Words words(line);
    std::string_view word;
    bool any = false;
    while (words.next(word)) {
        if (!isDigestGroup(word)) return false;
        any = true;
    }
    return any;
}

namespace {

const Problem* problemOf(const PastedDigest& pasted, int32_t algorithm) {
    switch (pasted.problem) {
        case HashTextProblem::Empty:
            return &kEmpty;
        case HashTextProblem::UnknownAlgorithm:
            return &kUnknownAlgorithm;
        case HashTextProblem::NotHexadecimal:
            return &kNotHexadecimal;
        case HashTextProblem::UnknownLength:
            return &kUnknownLength;
        case HashTextProblem::None:
            break;
    }
    const bool sameRow = pasted.namedAlgorithm == -1 || pasted.namedAlgorithm == algorithm;
    if (!sameRow || pasted.digest.size() != digestAt(algorithm).hexDigits) return &kLengthMismatch;
    return nullptr;
}

}  // namespace

const char* hashTextProblem(const PastedDigest& pasted, int32_t algorithm) {
    const Problem* problem = problemOf(pasted, algorithm);
    return problem != nullptr ? problem->sentence : nullptr;
}

const char* hashTextNextStep(const PastedDigest& pasted, int32_t algorithm) {
    const Problem* problem = problemOf(pasted, algorithm);
    return problem != nullptr ? problem->nextStep : nullptr;
}

std::string lineForAnotherFile(const PastedDigest& pasted, const std::string& selectedPath) {
    if (pasted.fileName.empty()) return "";
    const std::string named = lastPathComponent(pasted.fileName);
    return named != fileNameOfPath(selectedPath) ? named : "";
}

std::string lastPathComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

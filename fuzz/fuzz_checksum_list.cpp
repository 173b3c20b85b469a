// The checksum-list reader on arbitrary bytes, against what its answer
// promises. Input layout: one byte, the length of the selected file's name
// (up to 63), then the name; one byte, the length of the list's own name (up
// to 63), then that name; the rest is the list's text. Seeds:
// fuzz/make_list_seeds.sh.

#include "checksum_list.h"
#include "digests.h"
#include "hash_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void broken(const char* what, long long got, long long want) {
    std::fprintf(stderr, "%s: got %lld, expected %lld\n", what, got, want);
    std::abort();
}

std::string take(const uint8_t*& data, size_t& size) {
    if (size == 0) return "";
    size_t length = data[0] % 64;
    ++data;
    --size;
    if (length > size) length = size;
    std::string text(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return text;
}

// The line numbered number (from 1, by '\n'), or "" past the end.
std::string lineAt(const std::string& text, uint64_t number) {
    size_t start = 0;
    for (uint64_t n = 1; n < number; ++n) {
        start = text.find('\n', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    return text.substr(start, text.find('\n', start) - start);
}

uint64_t lineCount(const std::string& text) {
    uint64_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines + (text.empty() || text.back() == '\n' ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fileName = take(data, size);
    const std::string listName = take(data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ChecksumList::Match m = ChecksumList::findLine(text, fileName, listName);
    using F = ChecksumList::Found;

    if (fileName.empty() && m.found != F::NoLine) broken("a line for no name", static_cast<int>(m.found), 1);
    if (m.found == F::NoLine) {
        if (m.lineNumber != 0) broken("NoLine's line", static_cast<long long>(m.lineNumber), 0);
    } else if (m.lineNumber == 0 || m.lineNumber > lineCount(text)) {
        broken("line number", static_cast<long long>(m.lineNumber), static_cast<long long>(lineCount(text)));
    }
    const char* problem = hashTextProblem(m.digest, m.digest.algorithm);
    switch (m.found) {
        case F::Line:
        case F::Contradicts: {
            // A digest that may be compared: whole, hexadecimal, of its row's length.
            if (problem != nullptr) broken("a line taken with a problem", 1, 0);
            if (m.digest.digest.size() != digestAt(m.digest.algorithm).hexDigits) {
                broken("digest length", static_cast<long long>(m.digest.digest.size()),
                       static_cast<long long>(digestAt(m.digest.algorithm).hexDigits));
            }
            break;
        }
        case F::NoDigest:
            if (problem == nullptr) broken("NoDigest without a problem", 0, 1);
            break;
        case F::NoLine:
            break;
    }
    if (m.found == F::Contradicts &&
        (m.otherLineNumber <= m.lineNumber || m.otherLineNumber > lineCount(text))) {
        broken("second line of a contradiction", static_cast<long long>(m.otherLineNumber),
               static_cast<long long>(m.lineNumber));
    }
    if (m.found != F::NoLine) {
        // The line is for the file: by the name it gives, or, named nowhere, by the list's own name.
        if (m.digest.fileName.empty()) {
            const size_t dot = listName.rfind('.');
            if (dot == std::string::npos || listName.substr(0, dot) != fileName) broken("a bare line's list name", 0, 1);
        } else if (lastPathComponent(m.digest.fileName) != fileName) {
            broken("the name of the line taken", 0, 1);
        }
        // A name without a character coreutils escapes is written in its line as it is.
        if (!m.digest.fileName.empty() && fileName.find_first_of("\\\r\n") == std::string::npos &&
            lineAt(text, m.lineNumber).find(fileName) == std::string::npos) {
            broken("the line taken holds the name", 0, 1);
        }
    }
    // One more line before the list moves the answer one line down (a byte
    // order mark, which only leads a list, aside).
    if (text.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        const ChecksumList::Match moved = ChecksumList::findLine("\n" + text, fileName, listName);
        if (moved.found != m.found) broken("found after a line more", static_cast<int>(moved.found), static_cast<int>(m.found));
        if (m.found != F::NoLine && moved.lineNumber != m.lineNumber + 1) {
            broken("line after a line more", static_cast<long long>(moved.lineNumber),
                   static_cast<long long>(m.lineNumber + 1));
        }
    }
    return 0;
}

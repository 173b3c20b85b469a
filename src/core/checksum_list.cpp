#include "checksum_list.h"

#include "file_utils.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "digests.h"

namespace ChecksumList {
namespace {

// Windows editors may start a UTF-8 file with it; it is no part of the first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The list's lines one at a time, without their line ends ("\n" or "\r\n")
// and without the blanks before them, numbered from 1 as an editor numbers
// them. A line is only looked at here, and copied out only when it may be
// the one wanted, so that a long list costs little beside the file's digest.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {
        if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark) next_ = kByteOrderMark.size();
    }

    bool next(std::string_view& line) {
        if (next_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', next_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(next_, end - next_);
        next_ = end + 1;
        ++number_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t start = line.find_first_not_of(" \t");
        line.remove_prefix(start == std::string_view::npos ? line.size() : start);
        return true;
    }

    // Takes the next line only when keep says so.
    template <typename Keep>
    bool nextIf(std::string_view& line, Keep keep) {
        const std::size_t at = next_;
        const uint64_t number = number_;
        if (next(line) && keep(line)) return true;
        next_ = at;
        number_ = number;
        return false;
    }

    uint64_t number() const { return number_; }

private:
    std::string_view text_;
    std::size_t next_ = 0;
    uint64_t number_ = 0;
};

bool isComment(std::string_view line) { return line.empty() || line.front() == '#'; }

bool mentions(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           }) != text.end();
}

// BLAKE2 digests (b2sum's) have the lengths of the table's digests, and a
// genuine file would get a wrong red from one read as SHA-512. A list says
// it holds them by its name (B2SUMS, b2sums.txt) or by a comment over them
// (Gentoo's "# BLAKE2B HASH", until a comment names another algorithm);
// then a line that does not name its algorithm names none the table has.
bool namesBlake2(std::string_view name) { return mentions(name, "blake2") || mentions(name, "b2sum"); }
// A line of such a list: unless it names its algorithm, none of the table's.
PastedDigest notInTable(PastedDigest digest) {
    if (digest.namedAlgorithm == -1) {
        digest.algorithm = -1;
        digest.problem = HashTextProblem::UnknownAlgorithm;
    }
    return digest;
}
bool namesTableDigest(std::string_view comment) {
    for (const Digest& d : kDigests) {
        for (const char* name : d.lineNames) {
            std::string lowered = name != nullptr ? name : "";
            for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (!lowered.empty() && mentions(comment, lowered)) return true;
        }
    }
    return false;
}

bool usable(const PastedDigest& digest) {
    return digest.algorithm >= 0 && digest.algorithm < kDigestCount &&
           hashTextProblem(digest, digest.algorithm) == nullptr;
}

bool sameDigest(const std::string& a, const std::string& b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&fold](char x, char y) { return fold(x) == fold(y); });
}

// The file an Apache-style NAME.sha512 is for: its own name less the last extension.
std::string nameBeforeExtension(const std::string& listName) {
    const std::size_t dot = listName.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : listName.substr(0, dot);
}

// The lines for the file, taken one at a time, keeping only what decides:
// the first line of each algorithm, and the first that holds no digest. A
// list that names the file on every line costs no more than one that does
// not.
class Choice {
public:
    void add(uint64_t number, const PastedDigest& digest) {
        if (contradiction_.found == Found::Contradicts) return;
        if (!usable(digest)) {
            if (firstUnusable_.lineNumber == 0) firstUnusable_ = {Found::NoDigest, number, digest};
            return;
        }
        Match& first = firstOf_[digest.algorithm];
        if (first.lineNumber == 0) {
            first = {Found::Line, number, digest};
        } else if (!sameDigest(first.digest.digest, digest.digest)) {
            // A list that gives one file two different digests of one
            // algorithm is wrong about one of them, and nothing tells which:
            // it gets no verdict, even when a stronger algorithm would decide.
            contradiction_ = first;
            contradiction_.found = Found::Contradicts;
            contradiction_.otherLineNumber = number;
        }
    }

    bool empty() const {
        return firstUnusable_.lineNumber == 0 &&
               std::all_of(std::begin(firstOf_), std::end(firstOf_), [](const Match& m) { return m.lineNumber == 0; });
    }

    // The strongest algorithm's first line, unless the list contradicts itself.
    Match result() const {
        if (contradiction_.found == Found::Contradicts) return contradiction_;
        for (int32_t k = kDigestCount - 1; k >= 0; --k) {
            if (firstOf_[k].lineNumber != 0) return firstOf_[k];
        }
        return firstUnusable_.lineNumber != 0 ? firstUnusable_ : Match{};
    }

private:
    Match firstOf_[kDigestCount];
    Match firstUnusable_;
    Match contradiction_;
};

}  // namespace

Match findLine(std::string_view text, const std::string& fileName, const std::string& listName) {
    if (fileName.empty()) return {};
    // A name with a backslash or a line break is written escaped in its line;
    // any other is written as it is, so a line without it is for another file.
    const bool writtenAsItIs = fileName.find_first_of("\\\r\n") == std::string::npos;

    Choice choice;
    bool blake2 = namesBlake2(listName);
    uint64_t contentLines = 0;
    uint64_t firstNumber = 0;
    std::string firstText;
    std::string_view line;
    Lines lines(text);
    while (lines.next(line)) {
        if (isComment(line)) {
            if (namesBlake2(line)) blake2 = true;
            else if (namesTableDigest(line)) blake2 = false;
            continue;
        }
        const uint64_t number = lines.number();
        if (++contentLines == 1) {
            firstNumber = number;
            firstText = line;
        }
        if (writtenAsItIs && line.find(fileName) == std::string_view::npos) continue;
        std::string entry(line);
        PastedDigest digest = readChecksumEntry(entry);
        if (digest.grouped) {
            std::string_view more;
            while (lines.nextIf(more, [](std::string_view l) { return isDigestGroupLine(std::string(l)); })) {
                entry += '\n';
                entry += more;
            }
            digest = readChecksumEntry(entry);
        }
        if (!digest.fileName.empty() && lastPathComponent(digest.fileName) == fileName) {
            choice.add(number, blake2 ? notInTable(digest) : digest);
        }
    }

    // A list of a single line that names no file: Apache's NAME.sha512 that
    // holds the bare digest, with the name in the list's own.
    if (choice.empty() && contentLines == 1 && nameBeforeExtension(listName) == fileName) {
        const PastedDigest digest = readChecksumEntry(firstText);
        if (digest.fileName.empty()) choice.add(firstNumber, namesBlake2(listName) ? notInTable(digest) : digest);
    }
    return choice.result();
}

std::string signatureBeside(const std::string& listPath) {
    if (listPath.empty()) return "";
    for (const char* suffix : kSignatureSuffixes) {
        const std::string candidate = listPath + suffix;
        if (FileUtils::isRegularFile(candidate)) return candidate;
    }
    return "";
}

}  // namespace ChecksumList

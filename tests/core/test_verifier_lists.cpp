// The engine with a checksum list as the source of the expected digest: the
// lists written by publishers' tools (tools/make_list_fixtures.sh) against
// their data files, the list's own size limit and read failures, and the
// sentences for a list that gives the file no digest to compare, in which
// case the file is never opened.

#include "file_map_seam.h"
#include "temp_dir.h"
#include "verifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kLists = QV_TESTS_DIR "/fixtures/lists/";
const char* const kHashMatches = "Hash matches. File integrity verified.";
const char* const kHashMismatch = "Hash mismatch. File may have been modified.";
const char* const kListReadFailed = "Failed to read checksum list.";
const char* const kListTooLarge = "Checksum list too large: over 16 MiB.";
constexpr size_t kListLimit = 16 * 1048576;

// How often the data file was looked at to be opened; the list's opening is not counted.
std::string gDataPath;
int gDataLooks = 0;
void countDataLooks(const std::string& path) {
    if (path == gDataPath) ++gDataLooks;
}

struct Outcome {
    VerificationStatus status;
    std::string message;
    std::string detail;
};

// Runs verifyList, and says whether the data file was opened for it.
Outcome checkList(const std::string& data, const std::string& list, bool& dataOpened) {
    gDataPath = data;
    gDataLooks = 0;
    platform::TestSeam::setLookedHook(countDataLooks);
    const VerificationOutput out = Verifier::verifyList(data, list);
    platform::TestSeam::setLookedHook(nullptr);
    dataOpened = gDataLooks > 0;
    return {out.status, out.message, out.detail};
}

class StopAtOnce : public Verifier::Progress {
public:
    bool reading(uint64_t, uint64_t) override { return false; }
    bool verifying() override { return false; }
    bool checking() override { return false; }
};

}  // namespace

// Each list against its data: the verdict, the line taken with the digest
// computed, and, when the list gives no digest to compare, a sentence that
// names the list, with the file never opened.
TEST(VerifyList, TheLineForTheFileDecidesAndOnlyAComparisonReadsTheFile) {
    TempDir dir;
    const std::string changed = dir.write("a.iso", "Not the file the lists were made for.\n");
    const std::string a = kLists + "a.iso";
    const auto computed = [](const std::string& path, const char* algorithm) {
        return "\n" + Verifier::computeHash(path, algorithm);
    };
    struct Case {
        std::string data;
        const char* list;
        VerificationStatus status;
        std::string message;
        std::string detail;
    };
    std::vector<Case> cases = {
        {a, "SHA256SUMS", VerificationStatus::Success, kHashMatches,
         "Line 2 of SHA256SUMS: SHA-256" + computed(a, "SHA256")},
        {kLists + "aa.iso", "SHA256SUMS", VerificationStatus::Success, kHashMatches,
         "Line 1 of SHA256SUMS: SHA-256" + computed(kLists + "aa.iso", "SHA256")},
        {changed, "SHA256SUMS", VerificationStatus::HashMismatch, kHashMismatch,
         "Line 2 of SHA256SUMS: SHA-256" + computed(changed, "SHA256")},
        {a, "SHA256SUMS-crlf", VerificationStatus::Success, kHashMatches,
         "Line 2 of SHA256SUMS-crlf: SHA-256" + computed(a, "SHA256")},
        {a, "CHECKSUM", VerificationStatus::Success, kHashMatches,
         "Line 5 of CHECKSUM: SHA-256" + computed(a, "SHA256")},
        {a, "several.sums", VerificationStatus::Success, kHashMatches,
         "Line 3 of several.sums: SHA-512" + computed(a, "SHA512")},
        {changed, "several.sums", VerificationStatus::HashMismatch, kHashMismatch,
         "Line 3 of several.sums: SHA-512" + computed(changed, "SHA512")},
        {a, "a.iso.sha512", VerificationStatus::Success, kHashMatches,
         "Line 1 of a.iso.sha512: SHA-512" + computed(a, "SHA512")},
        {a, "a.iso.sha256", VerificationStatus::Success, kHashMatches,
         "Line 1 of a.iso.sha256: SHA-256" + computed(a, "SHA256")},
        // No digest to compare: the file is not read.
        {a, "other-files.sha256", VerificationStatus::ListHasNoLine, "other-files.sha256 has no line for a.iso.", ""},
        {kLists + "b.iso", "a.iso.sha256", VerificationStatus::ListHasNoLine, "a.iso.sha256 has no line for b.iso.",
         ""},
        {a, "contradicts.sha256", VerificationStatus::ListContradicts,
         "contradicts.sha256 contradicts itself: lines 1 and 3 give a.iso different SHA-256 digests.", ""},
        {a, "sha3.list", VerificationStatus::HashTextInvalid, "Unknown hash algorithm", "Line 1 of sha3.list"},
        // A line found for a file that cannot be read.
        {dir.file("missing/a.iso"), "SHA256SUMS", VerificationStatus::FileError, "Failed to read file.",
         "Line 2 of SHA256SUMS: SHA-256\n" + dir.file("missing/a.iso") + ": No such file"},
        {dir.path() + "/", "SHA256SUMS", VerificationStatus::FileError, "Failed to read file.", ""},
    };
    // Names as coreutils escapes them in the list (the last two Windows does not allow).
    const struct {
        const char* name;
        const char* line;
        const char* algorithm;
    } names[] = {
        {"a b.iso", "Line 1 of escaped.sha256: SHA-256", "SHA256"},
#ifndef _WIN32
        {"back\\slash.iso", "Line 4 of escaped.sha256: SHA-512", "SHA512"},
        {"new\nline.iso", "Line 3 of escaped.sha256: SHA-256", "SHA256"},
#endif
    };
    for (const auto& n : names) {
        const std::string copy = dir.file(n.name);
        std::filesystem::copy_file(a, copy);
        cases.push_back({copy, "escaped.sha256", VerificationStatus::Success, kHashMatches,
                         n.line + computed(a, n.algorithm)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data + " with " + c.list);
        bool opened = false;
        const Outcome out = checkList(c.data, kLists + c.list, opened);
        EXPECT_EQ(out.status, c.status) << out.message;
        EXPECT_EQ(out.message, c.message);
        const bool compared = c.status == VerificationStatus::Success || c.status == VerificationStatus::HashMismatch;
        // With no key named, a verdict says that the list itself was not vouched for.
        EXPECT_EQ(out.detail, compared ? c.detail + "\nThe signature of " + c.list +
                                             " was not checked: no public key was named for it."
                                       : c.detail);
        if (compared) {
            EXPECT_TRUE(opened);
        }
        if (c.status == VerificationStatus::ListHasNoLine || c.status == VerificationStatus::ListContradicts ||
            c.status == VerificationStatus::HashTextInvalid) {
            EXPECT_FALSE(opened) << "the file was opened for a list that gives it no digest";
        }
    }
}

// The list is held to 16 MiB, inclusive; a list that cannot be read is
// told apart from the file, and the file is not opened for it.
TEST(VerifyList, ListOverSixteenMiBOrUnreadableIsRefusedBeforeTheFile) {
    TempDir dir;
    const std::string a = kLists + "a.iso";
    // The file's line last, after comment lines that fill the list to its size.
    const auto listOf = [&dir, &a](const std::string& name, size_t size) {
        std::ifstream in(kLists + "SHA256SUMS", std::ios::binary);
        std::string line;
        while (std::getline(in, line) && line.find("  a.iso") == std::string::npos) {
        }
        line += "\n";
        std::string text(size - line.size(), '#');
        for (size_t at = 79; at < text.size(); at += 80) text[at] = '\n';
        text.back() = '\n';
        return dir.write(name, text + line);
    };
    const struct {
        std::string list;
        VerificationStatus status;
        const char* message;
    } cases[] = {
        {listOf("SHA256SUMS", kListLimit), VerificationStatus::Success, kHashMatches},
        {listOf("SHA256SUMS.big", kListLimit + 1), VerificationStatus::FileError, kListTooLarge},
        {dir.file("missing"), VerificationStatus::FileError, kListReadFailed},
        {dir.path(), VerificationStatus::FileError, kListReadFailed},
#ifndef _WIN32
        // Regular, and its first read fails.
        {"/proc/self/mem", VerificationStatus::FileError, kListReadFailed},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        bool opened = false;
        const Outcome out = checkList(a, c.list, opened);
        EXPECT_EQ(out.status, c.status) << out.message;
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(opened, c.status == VerificationStatus::Success);
    }
}

// The window's Cancel reaches the reading of the file through a list too.
TEST(VerifyList, AStopAskedForEndsTheCheck) {
    StopAtOnce stop;
    const VerificationOutput out = Verifier::verifyList(kLists + "a.iso", kLists + "SHA256SUMS", "", "", &stop);
    EXPECT_EQ(out.status, VerificationStatus::Cancelled) << out.message;
    EXPECT_EQ(out.message, "Verification cancelled.");
}

// Built with the program's manifest: the process's ANSI code page is UTF-8, so
// a file whose name holds non-ASCII letters is reached through its UTF-8 text
// by every path the program uses (std::filesystem, CreateFileA, fopen).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_utils.h"
#include "globals.h"
#include "temp_dir.h"
#include "verifier.h"

namespace {

const char* const kContent = "abc";
const char* const kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(CodePage, ManifestMakesItUtf8) { EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)); }

TEST(CodePage, NonAsciiNameIsReachedThroughItsUtf8Text) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Made through the wide interface, so that the name on disk is certain.
    const std::filesystem::path onDisk = std::filesystem::path(dir.path()) / L"\u00dcrlaub Gr\u00fc\u00dfe.txt";
    std::ofstream(onDisk, std::ios::binary) << kContent;
    const std::string utf8 = dir.path() + "\\\xc3\x9crlaub Gr\xc3\xbc\xc3\x9f" "e.txt";

    EXPECT_TRUE(FileUtils::isRegularFile(utf8));
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(FileUtils::readFile(utf8, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kContent);
    EXPECT_EQ(Verifier::computeHash(utf8, "SHA256"), kSha256);
    const VerificationOutput out = Verifier::verifyHash(utf8, kSha256, "SHA256");
    EXPECT_EQ(out.status, VerificationStatus::Success) << out.message;

    captureFileMetadata(utf8);
    EXPECT_TRUE(fileMeta.valid);
    EXPECT_EQ(fileMeta.name, "\xc3\x9crlaub Gr\xc3\xbc\xc3\x9f" "e.txt");
    EXPECT_EQ(fileMeta.size, 3u);
    EXPECT_EQ(currentIcon, FileIcon::Document);

    std::FILE* viaFopen = std::fopen(utf8.c_str(), "r");
    EXPECT_NE(viaFopen, nullptr);
    if (viaFopen != nullptr) std::fclose(viaFopen);

    // The same name in code page 1252 bytes names no file here.
    const std::string latin1 = dir.path() + "\\\xdcrlaub Gr\xfc\xdf" "e.txt";
    EXPECT_FALSE(FileUtils::isRegularFile(latin1));
    EXPECT_EQ(Verifier::verifyHash(latin1, kSha256, "SHA256").status, VerificationStatus::FileError);
}

}  // namespace

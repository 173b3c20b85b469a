// The file helpers: file kinds from names, and the whole-file reader.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "file_utils.h"
#include "open_descriptors.h"
#include "temp_dir.h"

namespace {

// Every byte value, in an order that is not a run, and more than one of the
// reader's 64 KiB steps of them.
std::string bytesOfEveryValue(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) % 256);
    return bytes;
}

}  // namespace

TEST(GetFileIconForPath, ExtensionTable) {
    const struct {
        const char* path;
        FileIcon icon;
    } cases[] = {
        {"clip.mp4", FileIcon::Video},        {"CLIP.MP4", FileIcon::Video},
        {"a/b/film.mkv", FileIcon::Video},    {"x.AvI", FileIcon::Video},
        {"song.mp3", FileIcon::Audio},        {"voice.WAV", FileIcon::Audio},
        {"Photo.JpEg", FileIcon::Image},      {"p.png", FileIcon::Image},
        {"p.jpg", FileIcon::Image},           {"report.pdf", FileIcon::Document},
        {"notes.txt", FileIcon::Document},    {"archive.tar.mp4", FileIcon::Video},
        {"movie.mp4.txt", FileIcon::Document}, {"report.pdf.bak", FileIcon::Unknown},
        {".txt", FileIcon::Unknown},          {"dir/.txt", FileIcon::Unknown},
        {"name.", FileIcon::Unknown},         {"README", FileIcon::Unknown},
        {"a.jpe", FileIcon::Unknown},         {"a.mov", FileIcon::Unknown},
        {"a.flac", FileIcon::Unknown},        {"a.docx", FileIcon::Unknown},
        {"a.gif", FileIcon::Unknown},         {"photos.png/", FileIcon::Unknown},
        {"dir.mp4/file", FileIcon::Unknown},  {"", FileIcon::Unknown},
        {".", FileIcon::Unknown},             {"..", FileIcon::Unknown},
        {"caf\xc3\xa9.PDF", FileIcon::Document}, {"x.P\xc3\x84G", FileIcon::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getFileIconForPath(c.path), c.icon) << "path: \"" << c.path << "\"";
    }
}

TEST(ReadFile, EmptyFileGivesTrueAndNoBytes) {
    TempDir dir;
    std::vector<unsigned char> bytes{7, 7};
    EXPECT_TRUE(FileUtils::readFile(dir.write("empty", ""), bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(ReadFile, BytesComeBackUnchanged) {
    TempDir dir;
    const std::string content = std::string("line\r\nnext\r\n\0\0mid\0\xff\r", 19) + bytesOfEveryValue(70000);
    std::vector<unsigned char> bytes(3, 9);  // longer stale content must be replaced
    ASSERT_TRUE(FileUtils::readFile(dir.write("mixed", content), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
}

TEST(ReadFile, FailedOpeningTestsLeaveBytesUntouched) {
    TempDir dir;
#ifdef _WIN32
    // Windows has no FIFO in the file system: that case is Linux-only.
    for (const std::string& path : {dir.path(), dir.file("missing"), std::string()}) {
#else
    ::mkfifo(dir.file("fifo").c_str(), 0644);
    for (const std::string& path : {dir.path(), dir.file("missing"), std::string(), dir.file("fifo")}) {
#endif
        std::vector<unsigned char> bytes{1, 2, 3};
#ifndef _WIN32
        const size_t descriptors = openDescriptors();
#endif
        EXPECT_FALSE(FileUtils::readFile(path, bytes)) << path;
        EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3})) << path;
        // Whatever the limit, a file that cannot be read is not one too large.
        EXPECT_EQ(FileUtils::readFileWithin(path, bytes, 0), FileUtils::ReadResult::Failed) << path;
#ifndef _WIN32
        EXPECT_EQ(openDescriptors(), descriptors) << path << ": a descriptor was left open";
#endif
    }
}

TEST(ReadFile, SizeLimitIsInclusive) {
    TempDir dir;
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(FileUtils::readFile(dir.write("four", "abcd"), bytes, 4));
    EXPECT_EQ(bytes.size(), 4u);
    bytes.assign({5});
    EXPECT_FALSE(FileUtils::readFile(dir.write("five", "abcde"), bytes, 4));
    EXPECT_EQ(bytes, std::vector<unsigned char>{5});  // refused before the resize
    // The callers that name the limit in their message are told which refusal it was.
    EXPECT_EQ(FileUtils::readFileWithin(dir.file("four"), bytes, 4), FileUtils::ReadResult::Done);
    EXPECT_EQ(FileUtils::readFileWithin(dir.file("five"), bytes, 4), FileUtils::ReadResult::TooLarge);
}

// The file helpers: file kinds from names, and the whole-file reader.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "file_utils.h"
#include "open_descriptors.h"
#ifndef _WIN32
#include "scoped_env.h"
#endif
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

// Each failure leaves the bytes as they were and says why in the words the
// window shows after the path.
TEST(ReadFile, FailedOpeningTestsLeaveBytesUntouchedAndSayWhy) {
    TempDir dir;
    struct Case {
        std::string path;
        const char* why;
    };
    std::vector<Case> cases = {
        {dir.path(), "Is a folder"}, {dir.file("missing"), "No such file"}, {std::string(), "No such file"}};
#ifndef _WIN32
    // Windows has no FIFO in the file system, nor /proc: these are Linux's.
    ::mkfifo(dir.file("fifo").c_str(), 0644);
    cases.push_back({dir.file("fifo"), "Not a regular file"});
    cases.push_back({dir.file("missing") + "/below", "No such file"});
    cases.push_back({dir.write("plain", "x") + "/below", "No such file"});  // a file on the way is no folder
    cases.push_back({"/proc/self/mem", "Input/output error"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<unsigned char> bytes{1, 2, 3};
#ifndef _WIN32
        const size_t descriptors = openDescriptors();
#endif
        std::string why;
        EXPECT_FALSE(FileUtils::readFile(c.path, bytes, UINT64_MAX, &why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3}));
        EXPECT_EQ(FileUtils::whyUnreadable(c.path), c.path == "/proc/self/mem" ? "" : c.why)
            << "opening alone finds every reason but a failing read";
        // Whatever the limit, a file that cannot be read is not one too large.
        EXPECT_EQ(FileUtils::readFileWithin(c.path, bytes, 0), FileUtils::ReadResult::Failed) << c.path;
#ifndef _WIN32
        EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor was left open";
#endif
    }
    EXPECT_EQ(FileUtils::whyUnreadable(dir.write("readable", "x")), "");
}

TEST(ReadFile, SizeLimitIsInclusive) {
    TempDir dir;
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(FileUtils::readFile(dir.write("four", "abcd"), bytes, 4));
    EXPECT_EQ(bytes.size(), 4u);
    bytes.assign({5});
    std::string why;
    EXPECT_FALSE(FileUtils::readFile(dir.write("five", "abcde"), bytes, 4, &why));
    EXPECT_EQ(bytes, std::vector<unsigned char>{5});  // refused before the resize
    EXPECT_EQ(why, "Larger than 4 bytes");
    // The callers that name the limit in their message are told which refusal it was.
    EXPECT_EQ(FileUtils::readFileWithin(dir.file("four"), bytes, 4), FileUtils::ReadResult::Done);
    EXPECT_EQ(FileUtils::readFileWithin(dir.file("five"), bytes, 4), FileUtils::ReadResult::TooLarge);
}

// Bytes below 1 KiB; then the largest binary unit reached, three
// significant digits, cut and never rounded up; the exact count grouped.
TEST(SizeText, UnitsDigitsAndTheExactCount) {
    const struct {
        uint64_t bytes;
        const char* text;
        const char* exact;
    } cases[] = {
        {0, "0 bytes", "0 bytes"},
        {1, "1 byte", "1 byte"},
        {2, "2 bytes", "2 bytes"},
        {1023, "1023 bytes", "1,023 bytes"},
        {1024, "1.00 KiB", "1,024 bytes"},
        {1535, "1.49 KiB", "1,535 bytes"},
        {10239, "9.99 KiB", "10,239 bytes"},
        {10240, "10.0 KiB", "10,240 bytes"},
        {102400, "100 KiB", "102,400 bytes"},
        {1048575, "1023 KiB", "1,048,575 bytes"},
        {1048576, "1.00 MiB", "1,048,576 bytes"},
        {uint64_t{5} << 30, "5.00 GiB", "5,368,709,120 bytes"},
        {(uint64_t{10} << 30) + 1, "10.0 GiB", "10,737,418,241 bytes"},
        {(uint64_t{2} << 40) - 1, "1.99 TiB", "2,199,023,255,551 bytes"},
        {UINT64_MAX, "15.9 EiB", "18,446,744,073,709,551,615 bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::sizeText(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(FileUtils::exactBytesText(c.bytes), c.exact) << c.bytes;
    }
}

#ifndef _WIN32
// As a shell reads a typed path, unless it names something as it stands.
TEST(ResolveTypedPath, WhitespaceAndTheHomeFolder) {
    TempDir dir;
    ScopedEnv home("HOME", "/home/alex");
    const std::string spaced = dir.write(" spaced ", "x");
    const struct {
        std::string typed, read;
    } cases[] = {
        {"  /tmp/key.pem\t\n", "/tmp/key.pem"},
        {"~/key.pem", "/home/alex/key.pem"},
        {" ~/keys/key.pem ", "/home/alex/keys/key.pem"},
        {"~", "/home/alex"},
        {"~alex/key.pem", "~alex/key.pem"},  // another user's home is not looked up
        {"a~/key.pem", "a~/key.pem"},
        {spaced, spaced},  // a name with spaces that exists is that file
        {"   ", "   "},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileUtils::resolveTypedPath(c.typed), c.read) << "[" << c.typed << "]";
}
#endif

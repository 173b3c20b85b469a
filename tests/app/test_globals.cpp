// The selected file's kind and metadata snapshot, as the application state
// records them when a path is chosen.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "file_utils.h"
#include "globals.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

// The time zone is part of the expected text, so each case fixes its own.
class LocalTime {
public:
    explicit LocalTime(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
#ifdef _WIN32
        _putenv_s("TZ", zone);
        _tzset();
#else
        setenv("TZ", zone, 1);
        tzset();
#endif
    }
    ~LocalTime() {
#ifdef _WIN32
        _putenv_s("TZ", hadOld_ ? old_.c_str() : "");
        _tzset();
#else
        if (hadOld_) setenv("TZ", old_.c_str(), 1); else unsetenv("TZ");
        tzset();
#endif
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

void setModificationTime(const std::string& path, time_t seconds, long nanoseconds) {
#ifdef _WIN32
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 100 ns ticks since 1601-01-01.
    const unsigned long long ticks =
        (static_cast<unsigned long long>(seconds) + 11644473600ULL) * 10000000ULL + nanoseconds / 100;
    FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
#else
    timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
#endif
}

TEST(CaptureFileMetadata, RegularFileInSeveralTimeZones) {
    TempDir dir;
    const std::string path = dir.write("Report.PDF", "twelve bytes");
    // 2023-11-14 22:13:20.900 UTC: the fraction never rounds up.
    setModificationTime(path, 1700000000, 900000000);
    const struct {
        const char* zone;
        const char* text;
    } cases[] = {
        {"UTC0", "2023-11-14 22:13:20"},
        {"IST-5:30", "2023-11-15 03:43:20"},
        {"EST5", "2023-11-14 17:13:20"},
    };
    for (const auto& c : cases) {
        LocalTime zone(c.zone);
        captureFileMetadata(path);
        EXPECT_EQ(currentIcon, FileIcon::Document);
        EXPECT_TRUE(fileMeta.valid);
        EXPECT_EQ(fileMeta.name, "Report.PDF");
        EXPECT_EQ(fileMeta.path, path);
        EXPECT_EQ(fileMeta.size, 12u);
        EXPECT_EQ(fileMeta.modified, c.text) << c.zone;
    }
}

TEST(CaptureFileMetadata, ZeroByteFileIsValid) {
    TempDir dir;
    const std::string path = dir.write("empty.txt", "");
    captureFileMetadata(path);
    EXPECT_TRUE(fileMeta.valid);
    EXPECT_EQ(fileMeta.size, 0u);
    EXPECT_EQ(fileMeta.modified.size(), 19u);
}

// From 2262 on the file clock cannot hold the time; the file is still a file.
// Left out of the Windows build: wine leaves a file time of 2300 unset (the
// file keeps its time of writing).
#ifndef _WIN32
TEST(CaptureFileMetadata, FarFutureTimeLeavesOnlyTheTimeUnknown) {
    LocalTime zone("UTC0");
    TempDir dir;
    const std::string path = dir.write("future.mp4", "1234567");
    setModificationTime(path, 10413792000LL, 0);  // 2300-01-01 00:00:00 UTC
    captureFileMetadata(path);
    EXPECT_TRUE(fileMeta.valid);
    EXPECT_EQ(fileMeta.name, "future.mp4");
    EXPECT_EQ(fileMeta.size, 7u);
    EXPECT_EQ(currentIcon, FileIcon::Video);
    // Unknown where the clock stops short; right where it does not.
    EXPECT_TRUE(fileMeta.modified.empty() || fileMeta.modified == "2300-01-01 00:00:00") << fileMeta.modified;
}
#endif

// Left out of the Windows build: symbolic links need a privilege there.
#ifndef _WIN32
TEST(CaptureFileMetadata, SymbolicLinksAreFollowed) {
    LocalTime zone("UTC0");
    TempDir dir;
    const std::string target = dir.write("target.bin", std::string(3000, 'x'));
    setModificationTime(target, 1600000000, 0);
    fs::create_symlink(target, dir.file("link.mp3"));
    fs::create_directory(dir.file("folder"));
    fs::create_directory_symlink(dir.file("folder"), dir.file("folder-link.txt"));

    captureFileMetadata(dir.file("link.mp3"));
    EXPECT_TRUE(fileMeta.valid);
    EXPECT_EQ(currentIcon, FileIcon::Audio);
    EXPECT_EQ(fileMeta.name, "link.mp3");
    EXPECT_EQ(fileMeta.size, 3000u);
    EXPECT_EQ(fileMeta.modified, "2020-09-13 12:26:40");

    captureFileMetadata(dir.file("folder-link.txt"));
    EXPECT_FALSE(fileMeta.valid);
    EXPECT_EQ(fileMeta.size, 0u);
    EXPECT_EQ(fileMeta.modified, "");
}
#endif

TEST(CaptureFileMetadata, WhatIsNotARegularFileIsRecordedInvalid) {
    TempDir dir;
    fs::create_directory(dir.file("photos.png"));
#ifndef _WIN32
    ASSERT_EQ(mkfifo(dir.file("pipe.wav").c_str(), 0600), 0);
#endif
    const struct {
        std::string path;
        std::string name;
        FileIcon icon;
    } cases[] = {
        {dir.file("photos.png"), "photos.png", FileIcon::Image},
        {dir.file("missing.avi"), "missing.avi", FileIcon::Video},
#ifndef _WIN32  // Windows has no FIFO in the file system
        {dir.file("pipe.wav"), "pipe.wav", FileIcon::Audio},
#endif
        {dir.path() + "/", "", FileIcon::Unknown},
        {"", "", FileIcon::Unknown},
    };
    for (const auto& c : cases) {
        captureFileMetadata(c.path);
        EXPECT_FALSE(fileMeta.valid) << c.path;
        EXPECT_EQ(fileMeta.name, c.name) << c.path;
        EXPECT_EQ(fileMeta.path, c.path);
        EXPECT_EQ(fileMeta.size, 0u);
        EXPECT_EQ(fileMeta.modified, "");
        EXPECT_EQ(currentIcon, c.icon) << c.path;
    }
}

TEST(CaptureFileMetadata, EachCaptureReplacesTheLast) {
    TempDir dir;
    const std::string file = dir.write("a.png", "12345");
    fs::create_directory(dir.file("b.txt"));

    captureFileMetadata(file);
    ASSERT_TRUE(fileMeta.valid);
    captureFileMetadata(dir.file("b.txt"));
    EXPECT_FALSE(fileMeta.valid);
    EXPECT_EQ(fileMeta.size, 0u);
    EXPECT_EQ(fileMeta.modified, "");
    EXPECT_EQ(fileMeta.name, "b.txt");
    EXPECT_EQ(currentIcon, FileIcon::Document);

    captureFileMetadata(file);
    EXPECT_TRUE(fileMeta.valid);
    EXPECT_EQ(fileMeta.size, 5u);
    EXPECT_EQ(fileMeta.name, "a.png");
    EXPECT_EQ(currentIcon, FileIcon::Image);

    // The same file chosen again is examined anew.
    std::ofstream(file, std::ios::app) << "678";
    captureFileMetadata(file);
    EXPECT_EQ(fileMeta.size, 8u);
}

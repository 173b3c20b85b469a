// The executable's folder, and the separator the folder is joined with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "executable_path.h"

namespace fs = std::filesystem;

TEST(DirectoryOfPath, CutsAtTheLastSeparator) {
    EXPECT_EQ(directoryOfPath("/opt/quorvanta/quorvanta"), "/opt/quorvanta");
    EXPECT_EQ(directoryOfPath("C:\\Tools\\quorvanta.exe"), "C:\\Tools");
    EXPECT_EQ(directoryOfPath("/a\\b/c"), "/a\\b");
    EXPECT_EQ(directoryOfPath("quorvanta"), "quorvanta");
}

TEST(GetExecutableDir, NamesTheFolderOfThisTestBinary) {
#ifdef _WIN32
    // The test binaries land at the top of the build tree.
    const std::string dir = GetExecutableDir();
    EXPECT_TRUE(fs::equivalent(dir, QV_BINARY_DIR)) << dir;
    EXPECT_NE(dir.back(), '\\');
    EXPECT_EQ(directorySeparator(), '\\');
#else
    EXPECT_EQ(GetExecutableDir(), fs::canonical("/proc/self/exe").parent_path().string());
    EXPECT_EQ(directorySeparator(), '/');
#endif
}

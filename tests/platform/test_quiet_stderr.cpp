// Standard error is discarded while a QuietStderr lives, and is the same
// stream again afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#else
#include <unistd.h>
#endif

#include "quiet_stderr.h"
#include "temp_dir.h"

namespace {

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(QuietStderr, DiscardsWhatIsWrittenWhileItLivesAndNothingElse) {
    TempDir dir;
    const std::string captured = dir.file("stderr.txt");
    std::fflush(stderr);
    const int original = dup(2);
    ASSERT_GE(original, 0);
    // Standard error into a file of our own, for the length of the test.
    ASSERT_NE(std::freopen(captured.c_str(), "w", stderr), nullptr);

    std::fputs("before ", stderr);
    {
        platform::QuietStderr quiet;
        std::fputs("inside", stderr);
        std::fflush(stderr);
        {
            platform::QuietStderr nested;
            std::fputs("nested", stderr);
        }
        std::fputs("still inside", stderr);
    }
    std::fputs("after", stderr);
    std::fflush(stderr);

    ASSERT_NE(dup2(original, 2), -1);
    close(original);
    EXPECT_EQ(contentOf(captured), "before after");
}

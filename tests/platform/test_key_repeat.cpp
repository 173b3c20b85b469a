// The desktop's key-repeat delay, asked of an X server started for the test
// with its own delay, of one with the server's default, and of none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "key_repeat.h"
#include "scoped_env.h"
#include "x_session.h"

TEST(KeyRepeatDelay, TheDesktopsOwnOrHalfASecond) {
    const struct {
        const char* what;
        bool server;
        std::vector<std::string> options;
        double seconds;
    } cases[] = {
        {"a server set to 300 ms", true, {"-ardelay", "300"}, 0.3},
        {"a server set to 1 s", true, {"-ardelay", "1000"}, 1.0},
        {"the X server's own default", true, {}, 0.66},
        {"no display", false, {}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.server) {
            ScopedEnv display("DISPLAY", ":no-such-display");
            EXPECT_DOUBLE_EQ(keyRepeatDelaySeconds(), c.seconds);
            continue;
        }
        XSession x(c.options);
        ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
        ScopedEnv display("DISPLAY", x.display());
        EXPECT_DOUBLE_EQ(keyRepeatDelaySeconds(), c.seconds);
    }
}

// The filter for text from key and signature files: what it replaces, and
// the valid UTF-8 it leaves alone.
#include "shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The UTF-8 bytes of U+FFFD, the replacement character that each refused byte or control becomes
// in the expected text.
const std::string kReplaced = "\xEF\xBF\xBD";

// Bytes are replaced one for one. A sequence cut after two of its three bytes gives two
// replacements, a surrogate three, and a code point past U+10FFFF four. C1 controls are replaced
// both when written as UTF-8 and as a lone byte, and so are tab and line ends.
TEST(ShownText, ReplacesControlsAndBytesThatAreNotUtf8) {
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain ASCII", "Example Project <release@example.org>", "Example Project <release@example.org>"},
        {"letters outside ASCII", "J\xC3\xB6rg \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x94\x91", "J\xC3\xB6rg \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x94\x91"},
        {"a terminal's escape sequence", "a\x1b[2Kb", "a" + kReplaced + "[2Kb"},
        {"line ends and tab", "a\r\nb\tc", "a" + kReplaced + kReplaced + "b" + kReplaced + "c"},
        {"NUL", std::string("a\0b", 3), "a" + kReplaced + "b"},
        {"DEL", "a\x7f", "a" + kReplaced},
        {"C1 controls (CSI, NEL) as UTF-8", "a\xC2\x9B" "31m\xC2\x85", "a" + kReplaced + "31m" + kReplaced},
        {"a lone C1 byte", "a\x9b" "31m", "a" + kReplaced + "31m"},
        {"a stray continuation byte", "a\x80z", "a" + kReplaced + "z"},
        {"a sequence cut short", "a\xE6\x9D", "a" + kReplaced + kReplaced},
        {"an overlong form of '/'", "\xC0\xAF", kReplaced + kReplaced},
        {"a surrogate", "\xED\xA0\x80", kReplaced + kReplaced + kReplaced},
        {"past U+10FFFF", "\xF4\x90\x80\x80", kReplaced + kReplaced + kReplaced + kReplaced},
        {"U+FFFD itself", kReplaced, kReplaced},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        // All cases run in one loop, so the trace names the case that failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownText::fromFile(c.text), c.shown);
    }
}

}  // namespace

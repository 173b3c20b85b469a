// The comment-and-base64 shape of minisign's and signify's files: what it
// takes, and the near misses it refuses, which neither tool reads either.

#include "signify_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies every char, embedded NULs included. The nul_in_comment case builds its text with an
// explicit length of 23, so that its NUL is kept.
std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// base64 of "Ed" and 40 bytes counting from 0: the length of a key's line.
const std::string kKeyLine = "RWQAAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYn";
// "Ed" and 72 bytes counting from 0, a signature's length, which is padded.
const std::string kPaddedLine =
    "RWQAAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8wMTIzNDU2Nzg5Ojs8PT4/QEFCQ0RFRkc=";

// One parameter of the suite. The name becomes the test's name, and read says whether
// readSignifyText must accept the text.
struct Case {
    const char* name;
    std::string text;
    bool read;
};

// Lets gtest print a failing parameter by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// The first six cases are accepted and every later one is refused. The refused ones are near
// misses: a comment of 1100 characters, whitespace in or after the base64, and any line after the
// trusted pair.
const Case kCases[] = {
    {"key", "untrusted comment: k\n" + kKeyLine + "\n", true},
    {"no_last_newline", "untrusted comment: k\n" + kKeyLine, true},
    {"windows_line_ends", "untrusted comment: k\r\n" + kKeyLine + "\r\n", true},
    {"empty_comment", "untrusted comment: \n" + kKeyLine + "\n", true},
    {"trusted_lines", "untrusted comment: s\n" + kKeyLine + "\ntrusted comment: t\n" + kKeyLine + "\n", true},
    {"padded", "untrusted comment: s\n" + kPaddedLine + "\n", true},

    {"empty", "", false},
    {"no_label", "comment: k\n" + kKeyLine + "\n", false},
    {"label_not_first", "\nuntrusted comment: k\n" + kKeyLine + "\n", false},
    {"label_in_capitals", "Untrusted comment: k\n" + kKeyLine + "\n", false},
    {"no_base64", "untrusted comment: k\n", false},
    {"empty_base64", "untrusted comment: k\n\n", false},
    {"blank_line_after", "untrusted comment: k\n" + kKeyLine + "\n\n", false},
    {"space_in_base64", "untrusted comment: k\n" + kKeyLine.substr(0, 8) + " " + kKeyLine.substr(8) + "\n", false},
    {"trailing_space", "untrusted comment: k\n" + kKeyLine + " \n", false},
    {"junk_in_base64", "untrusted comment: k\n!" + kKeyLine.substr(1) + "\n", false},
    {"cut_short", "untrusted comment: k\n" + kKeyLine.substr(0, kKeyLine.size() - 1) + "\n", false},
    {"padding_missing", "untrusted comment: s\n" + kPaddedLine.substr(0, kPaddedLine.size() - 1) + "\n", false},
    {"padding_doubled", "untrusted comment: s\n" + kPaddedLine.substr(0, kPaddedLine.size() - 2) + "==\n", false},
    {"padding_in_middle", "untrusted comment: k\nRW==" + kKeyLine + "\n", false},
    // "Rkc=" and "Rkd=" decode alike; only the first is what an encoder writes.
    {"stray_low_bits", "untrusted comment: s\n" + kPaddedLine.substr(0, kPaddedLine.size() - 2) + "d=\n", false},
    {"nul_in_comment", std::string("untrusted comment: k\0x\n", 23) + kKeyLine + "\n", false},
    {"comment_too_long", "untrusted comment: " + std::string(1100, 'c') + "\n" + kKeyLine + "\n", false},
    {"third_line_not_trusted", "untrusted comment: s\n" + kKeyLine + "\ncomment: t\n" + kKeyLine + "\n", false},
    {"trusted_without_base64", "untrusted comment: s\n" + kKeyLine + "\ntrusted comment: t\n", false},
    {"line_after_trusted", "untrusted comment: s\n" + kKeyLine + "\ntrusted comment: t\n" + kKeyLine + "\nmore\n",
     false},
};

class SignifyText_ : public ::testing::TestWithParam<Case> {};

TEST_P(SignifyText_, ReadsOnlyTheExactShape) {
    const Case& c = GetParam();
    const std::optional<SignifyText> text = readSignifyText(bytesOf(c.text));
    ASSERT_EQ(text.has_value(), c.read);
    if (!text) return;
    // The checks below index payload[0] and payload[1]. This guard stops them at a short payload.
    ASSERT_GE(text->payload.size(), 42u);
    // A key line is 56 characters of base64, or 14 groups of 4, which decode to 42 bytes: "Ed" and
    // 40. The padded line is 100 characters ending in one "=", so 25 groups decode to 75 bytes
    // less 1, which is 74. In trusted_lines the payload comes from the first line, so it is 42.
    EXPECT_EQ(text->payload.size(), c.text.find(kPaddedLine) != std::string::npos ? 74u : 42u);
    EXPECT_EQ(text->payload[0], 'E');
    EXPECT_EQ(text->payload[1], 'd');
    // After "Ed" the bytes count up from 0, so any shifted, dropped or misdecoded byte shows at
    // its index.
    for (size_t i = 2; i < text->payload.size(); ++i) EXPECT_EQ(text->payload[i], i - 2) << i;
}

// gtest requires parameter names to be unique and made of letters, digits and underscores. The
// case names are chosen to fit that.
INSTANTIATE_TEST_SUITE_P(Cases, SignifyText_, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The comment after "trusted comment: " is kept with its spaces and colons. Only the line end is
// dropped, here "\r\n". The last line needs no newline. Both base64 lines are the same key line,
// so the two payloads must be equal.
TEST(SignifyText, KeepsTheTrustedCommentAsWritten) {
    const std::optional<SignifyText> text = readSignifyText(
        bytesOf("untrusted comment: s\n" + kKeyLine + "\ntrusted comment: timestamp:1 file:a b\r\n" + kKeyLine));
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->trusted);
    EXPECT_EQ(text->trustedComment, "timestamp:1 file:a b");
    EXPECT_EQ(text->trustedPayload, text->payload);
}

// The shape is told by the first label alone, before any line is read. Anything after the label's
// colon counts, even with no newline. The bare label and empty input do not.
TEST(SignifyText, TellsItsShapeByTheFirstLabel) {
    EXPECT_TRUE(looksLikeSignifyText(bytesOf("untrusted comment: anything, or nothing after")));
    EXPECT_FALSE(looksLikeSignifyText(bytesOf("untrusted comment:")));
    EXPECT_FALSE(looksLikeSignifyText(bytesOf("-----BEGIN PUBLIC KEY-----\n")));
    EXPECT_FALSE(looksLikeSignifyText({}));
}

}  // namespace

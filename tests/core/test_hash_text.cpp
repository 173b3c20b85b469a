// The tests on typed digest text, which read the table of the four digests.
#include <gtest/gtest.h>

#include <string>

#include "digests.h"
#include "hash_text.h"

TEST(HashText, DigestIsRecognisedByLengthAlone) {
    const struct {
        std::size_t length;
        int32_t index;  // -1: no digest has that length
    } cases[] = {
        {0, -1},   {31, -1}, {32, 0},  {33, -1},  {39, -1},  {40, 1},   {41, -1},
        {63, -1},  {64, 2},  {65, -1}, {127, -1}, {128, 3},  {129, -1},
    };
    for (const auto& c : cases) {
        // Not hexadecimal on purpose: recognition looks at the length only.
        const int32_t k = detectHashAlgorithm(std::string(c.length, 'z').c_str());
        EXPECT_EQ(k, c.index) << c.length;
        if (k >= 0) {
            EXPECT_EQ(digestAt(k).hexDigits, c.length);
        }
    }
}

TEST(HashText, HexadecimalText) {
    for (const char* text : {"", "0123456789abcdef", "ABCDEF", "aBcD09"}) EXPECT_TRUE(isHexString(text)) << text;
    for (const char* text : {"g", "0x12", "12 ", " 12", "ab-cd", "\xc3\xa9", "12\n"}) {
        EXPECT_FALSE(isHexString(text)) << text;
    }
}

#pragma once
// The fixtures of tests/fixtures/known_answers, made by other implementations
// than the program's (tools/make_*_fixtures.py), read whole by name.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qv_test {

inline const std::string kKnownAnswers = QV_TESTS_DIR "/fixtures/known_answers/";

// The bytes of a fixture, named from that folder ("openpgp/rsa.asc"); a
// fixture that is missing fails the test that asked for it.
inline std::vector<unsigned char> knownAnswer(const std::string& name) {
    std::ifstream in(kKnownAnswers + name, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qv_test

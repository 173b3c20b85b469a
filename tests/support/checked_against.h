#pragma once
// The line under a red verdict: a signature that does not hold shows
// nothing of who made it, so the key's lines follow "Checked against ".
#include <cctype>
#include <string>

inline std::string checkedAgainst(std::string keyLines) {
    if (!keyLines.empty()) keyLines[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(keyLines[0])));
    return "Checked against " + keyLines;
}

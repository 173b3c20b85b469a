#pragma once
// The text shape that minisign and signify share for keys and signatures:
//   untrusted comment: ANYTHING
//   BASE64
// and, in minisign's signatures only, two lines more:
//   trusted comment: TEXT
//   BASE64
// Each line ends in "\n" ("\r\n" too, as a file saved on Windows has), the
// last one may lack it, and nothing may follow. The base64 must be canonical:
// no spaces, no junk, the padding exact.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct SignifyText {
    std::vector<unsigned char> payload;  // the first base64 line, decoded
    bool trusted = false;                // the two minisign lines are there
    std::string trustedComment;          // TEXT, without its label
    std::vector<unsigned char> trustedPayload;
};

// True when the bytes start with the "untrusted comment: " label, which is
// how a file of this shape that fails to read is told from other kinds.
bool looksLikeSignifyText(const std::vector<unsigned char>& bytes);

// The file's lines, or nothing when the bytes are not exactly this shape.
std::optional<SignifyText> readSignifyText(const std::vector<unsigned char>& bytes);

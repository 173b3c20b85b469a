#pragma once
// What the engine and the OpenPGP helper program say to each other through
// the helper's standard input and output. Both sides write and read it with
// this unit only, so the two can never disagree.
//
// The engine sends the request: the head (what is asked, the key file, the
// signature file), then for a check the data in frames, each a length and
// that many bytes, a frame of length 0 at the data's end. The helper answers
// with one byte: kWantsData when the library first asks for the data, then,
// or instead, kAnswers and the answer. A cleartext-signed message carries its
// own data: the helper answers it without asking for any.

#include "openpgp.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OpenPgp {
namespace Exchange {

enum class Ask : uint8_t {
    Verify = 1,         // the signatures over the data that follows, with the keys
    ReadSignature = 2,  // whether the signature file reads whole, without keys or data
    ClearSigned = 3,    // the cleartext-signed message in the signature file, with the keys (none: its text only)
};

struct Request {
    Ask ask = Ask::Verify;
    std::vector<unsigned char> keyFile;
    std::vector<unsigned char> signatureFile;
};

struct Answer {
    Result result;           // for Verify and ClearSigned
    bool readWhole = false;  // for Verify: the library took the data to its end
    Read read = Read::Other; // for ReadSignature
    // For ClearSigned: the text its signatures are over, as the library read
    // it from the message (dash escapes undone, trailing blanks dropped);
    // empty unless the message was read whole, signatures and all.
    std::string signedText;
};

constexpr unsigned char kWantsData = 'D';
constexpr unsigned char kAnswers = 'A';
// A frame's length takes this many bytes; the longest frame the helper takes.
constexpr size_t kFrameHeadBytes = 4;
constexpr uint32_t kLongestFrame = 4 * 1048576;
// Far above what the engine sends (a key file of 1 MiB, a checksum list of
// 16 MiB) and what the helper answers (that list's signed text): a file or
// an answer that claims more is garbage, and nothing is allocated for it.
constexpr uint32_t kLongestFile = 64 * 1048576;

// Where the helper reads from and writes to.
class ByteSource {
public:
    // Exactly length bytes, or false.
    virtual bool read(unsigned char* buffer, size_t length) = 0;

protected:
    ~ByteSource() = default;
};
class ByteSink {
public:
    virtual bool write(const unsigned char* bytes, size_t length) = 0;

protected:
    ~ByteSink() = default;
};

// The request's head, as the engine sends it, and as the helper reads it: false
// for anything else (a file over the largest the helper takes included).
std::vector<unsigned char> writeRequest(const Request& request);
bool readRequest(ByteSource& in, Request& request);

// A data frame's head for length bytes (0: the end of the data).
void writeFrameHead(uint32_t length, unsigned char head[kFrameHeadBytes]);
uint32_t readFrameHead(const unsigned char head[kFrameHeadBytes]);

// The answer as the helper writes it: kAnswers, a frame head with the
// length of the rest, and the rest, its fields. The engine reads the byte and
// the head itself, then the fields from the rest: false for bytes that are
// not exactly one answer.
std::vector<unsigned char> writeAnswer(const Answer& answer);
bool readAnswer(const std::vector<unsigned char>& fields, Answer& answer);

}  // namespace Exchange
}  // namespace OpenPgp

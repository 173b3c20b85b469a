#include "signify_text.h"

#include <openssl/evp.h>

#include <cstring>

namespace {

const char kUntrustedLabel[] = "untrusted comment: ";
const char kTrustedLabel[] = "trusted comment: ";
// minisign reads its comment lines into buffers of these sizes; a longer
// line is not one it reads either.
constexpr size_t kUntrustedCommentLimit = 1024;
constexpr size_t kTrustedCommentLimit = 8192;
// Longer than any key or signature line of either tool.
constexpr size_t kBase64Limit = 256;

// Walks the file line by line.
class Lines {
public:
    explicit Lines(const std::vector<unsigned char>& bytes)
        : at_(reinterpret_cast<const char*>(bytes.data())), end_(at_ + bytes.size()) {}

    bool done() const { return at_ == end_; }

    // The next line without its end, or false at the end of the file or when
    // the line is longer than limit or holds a NUL, which both tools read as
    // its end.
    bool next(size_t limit, std::string& line) {
        if (at_ == end_) return false;
        const char* stop = static_cast<const char*>(std::memchr(at_, '\n', static_cast<size_t>(end_ - at_)));
        const char* lineEnd = stop != nullptr ? stop : end_;
        const char* textEnd = lineEnd;
        // minisign drops every carriage return that ends a line.
        while (textEnd > at_ && textEnd[-1] == '\r') --textEnd;
        line.assign(at_, textEnd);
        at_ = stop != nullptr ? stop + 1 : end_;
        return line.size() <= limit && line.find('\0') == std::string::npos;
    }

private:
    const char* at_;
    const char* end_;
};

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Canonical base64 only: decoded, then encoded again, it must give back the
// same text, which no text with whitespace, a character outside the
// alphabet, wrong padding or stray low bits does.
bool decodeBase64(const std::string& text, std::vector<unsigned char>& bytes) {
    if (text.empty() || text.size() % 4 != 0 || text.size() > kBase64Limit) return false;
    size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
    unsigned char decoded[kBase64Limit];
    const int n = EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0 || static_cast<size_t>(n) != text.size() / 4 * 3) return false;
    bytes.assign(decoded, decoded + (static_cast<size_t>(n) - padding));
    unsigned char again[kBase64Limit + 1];
    const int m = EVP_EncodeBlock(again, bytes.data(), static_cast<int>(bytes.size()));
    return m >= 0 && text.compare(0, std::string::npos, reinterpret_cast<const char*>(again),
                                  static_cast<size_t>(m)) == 0;
}

}  // namespace

bool looksLikeSignifyText(const std::vector<unsigned char>& bytes) {
    const size_t n = sizeof kUntrustedLabel - 1;
    return bytes.size() >= n && std::memcmp(bytes.data(), kUntrustedLabel, n) == 0;
}

std::optional<SignifyText> readSignifyText(const std::vector<unsigned char>& bytes) {
    Lines lines(bytes);
    std::string line;
    SignifyText text;
    if (!lines.next(kUntrustedCommentLimit, line) || !startsWith(line, kUntrustedLabel)) return std::nullopt;
    if (!lines.next(kBase64Limit, line) || !decodeBase64(line, text.payload)) return std::nullopt;
    if (lines.done()) return text;

    if (!lines.next(kTrustedCommentLimit, line) || !startsWith(line, kTrustedLabel)) return std::nullopt;
    text.trusted = true;
    text.trustedComment = line.substr(sizeof kTrustedLabel - 1);
    if (!lines.next(kBase64Limit, line) || !decodeBase64(line, text.trustedPayload)) return std::nullopt;
    if (!lines.done()) return std::nullopt;
    return text;
}

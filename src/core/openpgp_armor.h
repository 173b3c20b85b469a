#pragma once
// The outer shape of OpenPGP files, read without the library: the tag of a
// binary file's first packet, and where each armor block of a text file
// stands and what it holds. The engine tells keys and signatures apart with
// it before any checker is started; the checker splits a file into the
// blocks the library is given one at a time.

#include <cstddef>
#include <vector>

namespace OpenPgp {

constexpr int kSignatureTag = 2;
constexpr int kOnePassSignatureTag = 4;
constexpr int kSecretKeyTag = 5;
constexpr int kPublicKeyTag = 6;
constexpr int kCompressedTag = 8;
constexpr int kLiteralDataTag = 11;

// The packet tag of the first packet, or -1 when the first byte is no
// packet header at all.
int firstPacketTag(const std::vector<unsigned char>& bytes);

enum class Armor { PublicKey, SecretKey, Signature, Message, SignedMessage, Other };

struct ArmorBlock {
    Armor kind;
    size_t begin;  // at its BEGIN line
    size_t end;    // past its END line, or the text's end when it has none
};

// Every armor block whose BEGIN line starts a line of the text: publishers
// put a line of text before a signature, KEYS files a listing before each
// key, editors a byte-order mark before it all. A binary file has none (its
// first byte is a packet header, never text). A cleartext-signed message is
// one block to the text's end: its signature's armor is inside it.
std::vector<ArmorBlock> armorBlocks(const std::vector<unsigned char>& bytes);

// How many lines of a cleartext-signed message come before its signed
// text: anything before its BEGIN line, that line, its "Hash:" headers and
// the blank line that ends them. The signed text keeps one line for each of
// the message's, so a line of it is that many lines further in the file.
// 0 when the bytes are no such message.
size_t linesBeforeSignedText(const std::vector<unsigned char>& bytes);

}  // namespace OpenPgp

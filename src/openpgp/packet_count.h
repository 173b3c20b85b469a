#pragma once
// What a key file holds, counted from its packets alone, before librnp is
// given it: the library checks every self-signature as it imports a key, and
// a key file's caps must be known before that work starts.

#include <cstddef>
#include <vector>

namespace OpenPgp {

struct KeyFileCount {
    size_t keys = 0;         // primary keys
    size_t mostUserIds = 0;  // user IDs and user attributes of the key that has the most
};

// Armored blocks anywhere in the file are decoded, each one; a file with no
// armor line is taken as binary packets. Counting stops where the packets
// stop making sense: what follows is the library's to refuse.
KeyFileCount countKeys(const std::vector<unsigned char>& file);

}  // namespace OpenPgp

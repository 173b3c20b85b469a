#pragma once
// librnp's check of OpenPGP signatures, in the helper program only: keys and
// signatures from memory, the signed data through a DataSource, and the work
// bounded before the library's expensive part by caps on what a file holds.

#include "openpgp.h"

#include <cstddef>
#include <string>
#include <vector>

namespace OpenPgp {

// The caps on what a file holds (kMostSignatures and the others) are in
// openpgp.h, where the engine's sentences read them too.

// The signed data, read by the caller's own reader.
class DataSource {
public:
    // Up to length bytes into buffer, their count in got: 0 at the end.
    // False when the data cannot be read (or its reading was stopped).
    virtual bool read(unsigned char* buffer, size_t length, size_t& got) = 0;

protected:
    ~DataSource() = default;
};

// Whether the bytes are detached signatures that the library reads whole,
// without any data: for telling a signature of another kind from raw bytes.
Read readSignature(const std::vector<unsigned char>& bytes);

Result verify(const std::vector<unsigned char>& keyFile, const std::vector<unsigned char>& signatureFile,
              DataSource& data);

// A cleartext-signed message (gpg --clearsign) checked with the keys of the
// key file, and its signed text into text whenever the library read the
// message whole. An empty key file asks for the text alone: the outcome is
// then AnotherKey, naming the first signature's key.
Result verifyClearSigned(const std::vector<unsigned char>& keyFile, const std::vector<unsigned char>& message,
                         std::string& text);

}  // namespace OpenPgp

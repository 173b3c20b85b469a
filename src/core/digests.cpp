#include "digests.h"

#include "verifier.h"

const Digest* digestNamed(const std::string& name) {
    for (const Digest& d : kDigests) {
        if (toLower(name) == toLower(d.opensslName)) return &d;
    }
    return nullptr;
}

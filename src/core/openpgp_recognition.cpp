// OpenPGP keys and signatures told from other files by their outer shape,
// without the library: the engine decides which check a pair of files gets
// before any checker is started.
#include "openpgp.h"

#include "openpgp_armor.h"

namespace OpenPgp {

bool looksLikeKey(const std::vector<unsigned char>& bytes) {
    if (firstPacketTag(bytes) == kPublicKeyTag) return true;
    for (const ArmorBlock& block : armorBlocks(bytes)) {
        if (block.kind == Armor::PublicKey) return true;
    }
    return false;
}

bool looksLikeSignature(const std::vector<unsigned char>& bytes) {
    if (firstPacketTag(bytes) == kSignatureTag) return true;
    const std::vector<ArmorBlock> blocks = armorBlocks(bytes);
    return !blocks.empty() && (blocks.front().kind == Armor::Signature || blocks.front().kind == Armor::Message);
}

bool looksLikeMessage(const std::vector<unsigned char>& bytes) {
    const int tag = firstPacketTag(bytes);
    return tag == kOnePassSignatureTag || tag == kCompressedTag || tag == kLiteralDataTag;
}

Unusable unusableKind(const std::vector<unsigned char>& bytes) {
    if (firstPacketTag(bytes) == kSecretKeyTag) return Unusable::SecretKey;
    const std::vector<ArmorBlock> blocks = armorBlocks(bytes);
    if (blocks.empty()) return Unusable::None;
    switch (blocks.front().kind) {
        case Armor::SecretKey:
            return Unusable::SecretKey;
        case Armor::SignedMessage:
            return Unusable::ClearSigned;
        default:
            return Unusable::None;
    }
}

}  // namespace OpenPgp

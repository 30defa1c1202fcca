/*
 * Turns text into hex cipher text and back; both directions derive the key from the pass phrase in
 * the same way, so each undoes the other.
 */
#include "module/account/VLMHexAESCipher.h"

#include "module/common/StringHelpers.h"
#include "platform/text/Crypto.h"
#include "platform/text/TextEncoding.h"

namespace {

const std::string kZeroIV(16, '\0');

}  // namespace

std::optional<std::string> VLMHexAESCipher::encrypt(const std::string& plainText,
                                                    const std::string& password) {
    auto cipher = plat::aes256CbcEncrypt(plainText, plat::sha256Digest(password), kZeroIV);
    if (!cipher) return std::nullopt;
    return plat::hexEncode(*cipher, true);
}

std::optional<std::string> VLMHexAESCipher::decrypt(const std::string& hexText, const std::string& password) {
    auto plain = plat::aes256CbcDecrypt(dataFromHexString(hexText), plat::sha256Digest(password), kZeroIV);
    // A wrong pass phrase can by chance leave valid padding, hence the extra UTF-8 check.
    if (!plain || !plat::isValidUTF8(*plain)) return std::nullopt;
    return plain;
}

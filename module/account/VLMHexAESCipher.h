#pragma once

#include <optional>
#include <string>

// The text cipher the outside finance service shares: AES-256-CBC keyed by the SHA-256 digest of a
// pass phrase, zero IV, PKCS#7 padding, cipher bytes as upper-case hex. The zero IV makes equal texts
// give equal cipher texts, which the service relies on to use the result as a stable user id.
class VLMHexAESCipher {
public:
    static std::optional<std::string> encrypt(const std::string& plainText, const std::string& password);
    // The hex text is read as dataFromHexString reads it. Nothing when the bytes do not decrypt under
    // the pass phrase or are not UTF-8.
    static std::optional<std::string> decrypt(const std::string& hexText, const std::string& password);
};

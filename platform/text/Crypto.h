#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Data.h"

// Digests, encodings and the one cipher the system uses, on OpenSSL.
namespace plat {

Data md5Digest(std::string_view bytes);         // 16 bytes
std::string md5Hex(std::string_view bytes);     // 32 lower-case hex digits
Data sha256Digest(std::string_view bytes);      // 32 bytes
std::string sha256Hex(std::string_view bytes);  // 64 lower-case hex digits

// Two hex digits per byte, no separators.
std::string hexEncode(std::string_view bytes, bool upperCase = false);
// Strict: an even number of hex digits (either case) and nothing else; nullopt otherwise.
std::optional<Data> hexDecode(std::string_view hex);

// Standard alphabet with padding (RFC 4648), no line breaks.
std::string base64Encode(std::string_view bytes);
// Strict: the standard alphabet, padded to a multiple of four, no white space; nullopt otherwise.
std::optional<Data> base64Decode(std::string_view text);

// AES-256 in CBC mode with PKCS#7 padding. The key must be 32 bytes and the IV 16; nullopt otherwise.
std::optional<Data> aes256CbcEncrypt(std::string_view plain, std::string_view key, std::string_view iv);
// nullopt for a wrong key or IV length, a cipher text that is not whole blocks, or bad padding
// (which is what a wrong key gives, all but about once in 256 tries).
std::optional<Data> aes256CbcDecrypt(std::string_view cipher, std::string_view key, std::string_view iv);

// Bytes from the system's secure random source; nullopt when it fails.
std::optional<Data> randomBytes(std::size_t count);

}  // namespace plat

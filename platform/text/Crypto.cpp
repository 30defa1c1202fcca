/*
 * Computes digests, AES-256-CBC and random bytes through OpenSSL, and does hex and base64 by hand.
 * The hex digests feed a raw digest to hexEncode, and encryption and decryption share aes256Cbc,
 * told apart by a flag. A failed digest comes back as empty Data, while the decoders, the cipher
 * and the random source report failure as nullopt.
 */
#include "platform/text/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace plat {
namespace {

// The buffer fits OpenSSL's largest digest, and the call sets length to the real size. After a
// failure the result is empty, and so is the hex text made from it.
Data digest(std::string_view bytes, const EVP_MD* md) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr) != 1) return {};
    return Data(reinterpret_cast<const char*>(out), length);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kBase64Alphabet. '=' gives -1 like any other foreign character, so the decoder
// must deal with padding before it calls this.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<Data> aes256Cbc(std::string_view input, std::string_view key, std::string_view iv,
                              bool encrypt) {
    // OpenSSL takes the key and IV as bare pointers, so their sizes must be checked here. It takes
    // lengths as int, and the 32 leaves room for the padding block.
    if (key.size() != 32 || iv.size() != 16 || input.size() > static_cast<std::size_t>(INT_MAX) - 32)
        return std::nullopt;
    // Padding makes even an empty plain text one full block, so valid cipher text is at least 16
    // bytes long.
    if (!encrypt && (input.empty() || input.size() % 16 != 0)) return std::nullopt;
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes: 5 bytes of plain text become 16, and 16 become 32.
    Data out(input.size() + 16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int last = 0;
    // The final call writes behind what the update wrote, so the order matters. When decrypting,
    // it is also the step that checks the padding.
    const bool ok =
        EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) == 1 &&
        EVP_CipherFinal_ex(ctx.get(), o + written, &last) == 1;
    if (!ok) {
        // What a failed decryption produced may be plain text: leave none of it in freed memory.
        OPENSSL_cleanse(out.data(), out.size());
        return std::nullopt;
    }
    // Cuts the buffer to what was produced. Decrypting one block that holds 5 bytes gives written
    // 0 and last 5.
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

}  // namespace

Data md5Digest(std::string_view bytes) {
    return digest(bytes, EVP_md5());
}
std::string md5Hex(std::string_view bytes) {
    return hexEncode(md5Digest(bytes));
}
Data sha256Digest(std::string_view bytes) {
    return digest(bytes, EVP_sha256());
}
std::string sha256Hex(std::string_view bytes) {
    return hexEncode(sha256Digest(bytes));
}

std::string hexEncode(std::string_view bytes, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that bytes from 0x80 up don't become negative indexes into digits.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

// Empty text decodes to empty Data, not nullopt.
std::optional<Data> hexDecode(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    Data out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexValue(hex[i]);
        const int lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi << 4 | lo);
    }
    return out;
}

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The cast through unsigned char stops a high byte from being sign-extended over its
    // neighbours in n.
    auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, cut into four 6-bit indexes: "Man" gives 19, 22, 5, 46, which
        // is "TWFu".
        const unsigned n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += kBase64Alphabet[n >> 18];
        out += kBase64Alphabet[n >> 12 & 63];
        out += kBase64Alphabet[n >> 6 & 63];
        out += kBase64Alphabet[n & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        // One or two bytes are left, and the missing ones count as zero: "M" gives "TQ==".
        const unsigned n = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
        out += kBase64Alphabet[n >> 18];
        out += kBase64Alphabet[n >> 12 & 63];
        out += rest == 2 ? kBase64Alphabet[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<Data> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Data out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool lastGroup = i + 4 == text.size();
        int padding = 0;
        // Only the last group may be padded, and a '=' in third place counts only if the fourth is
        // one too. Any other '=' fails in base64Value.
        if (lastGroup) padding = (text[i + 3] == '=') + (text[i + 3] == '=' && text[i + 2] == '=');
        unsigned n = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            if (k >= 4 - static_cast<std::size_t>(padding)) {
                // A pad shifts in zeros, so the real bytes stay at the same bit positions as in a
                // full group.
                n <<= 6;
                continue;
            }
            const int v = base64Value(text[i + k]);
            if (v < 0) return std::nullopt;
            n = n << 6 | static_cast<unsigned>(v);
        }
        // Each pad drops one byte: "TQ==" has padding 2 and yields only "M".
        out += static_cast<char>(n >> 16 & 0xFF);
        if (padding < 2) out += static_cast<char>(n >> 8 & 0xFF);
        if (padding < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

std::optional<Data> aes256CbcEncrypt(std::string_view plain, std::string_view key, std::string_view iv) {
    return aes256Cbc(plain, key, iv, true);
}

std::optional<Data> aes256CbcDecrypt(std::string_view cipher, std::string_view key, std::string_view iv) {
    return aes256Cbc(cipher, key, iv, false);
}

std::optional<Data> randomBytes(std::size_t count) {
    // RAND_bytes takes its count as int. A count of 0 gives empty Data without calling it.
    if (count > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    Data out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        return std::nullopt;
    return out;
}

}  // namespace plat

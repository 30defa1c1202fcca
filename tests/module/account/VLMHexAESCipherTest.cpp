/*
 * Checks the hex cipher in two ways: against fixed reference values in both directions, and by
 * round trips with text the references do not cover. Input that cannot be turned back into text
 * has to come out as nullopt, not as an empty or damaged string.
 */
#include "module/account/VLMHexAESCipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/AsciiText.h"

namespace {

const std::string kPhrase = "abcdefghijklmnopqrs";

TEST(HexAESCipherTest, EncryptMatchesTheSharedAlgorithm) {
    // Reference values made with the openssl command line (SHA-256 key, zero IV, PKCS#7).
    struct Case {
        std::string plain, hex;
    };
    // The lengths show the padding: 11 bytes fill up to one block of 16, so 32 digits; empty text
    // still gives a whole block; 16 bytes already fill one, so a second block of padding follows,
    // giving 64 digits.
    const std::vector<Case> cases = {
        {"13800000000", "817D336F0A5EFB547CDCC4973E31FE08"},
        {"", "06162636DE5FD10BA0BD4383EF2CA5A5"},
        {"0123456789abcdef", "9D2F2A1FCFD28A0A1D3BB7C180897978F096F1E49B1CA49C91E90D1FF55D153F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(VLMHexAESCipher::encrypt(c.plain, kPhrase), c.hex);
        EXPECT_EQ(VLMHexAESCipher::decrypt(c.hex, kPhrase), c.plain);
    }
}

TEST(HexAESCipherTest, DecryptRoundTripsAndRefusesWhatItCannotRead) {
    const std::string chinese = "凯斯蒙特市 13800000000";
    auto hex = VLMHexAESCipher::encrypt(chinese, kPhrase);
    ASSERT_TRUE(hex);
    EXPECT_EQ(VLMHexAESCipher::decrypt(*hex, kPhrase), chinese);
    EXPECT_EQ(VLMHexAESCipher::decrypt(plat::asciiLowercase(*hex), kPhrase), chinese);

    // The length is given because the literal contains a NUL. These bytes are not valid UTF-8, so
    // they encrypt but are refused on the way back.
    auto binary = VLMHexAESCipher::encrypt(std::string("\xff\xfe\x00", 3), kPhrase);
    ASSERT_TRUE(binary);
    // An odd last character is a byte of its own: "...FE8" ends with the byte 08.
    EXPECT_EQ(VLMHexAESCipher::decrypt("817D336F0A5EFB547CDCC4973E31FE8", kPhrase), "13800000000");

    // The second entry is proper hex but only 8 bytes, half a cipher block.
    const std::vector<std::string> unreadable = {
        "not hex at all",
        "817D336F0A5EFB54",
        *binary,
    };
    for (const auto& text : unreadable)
        EXPECT_EQ(VLMHexAESCipher::decrypt(text, kPhrase), std::nullopt) << text;
    EXPECT_EQ(VLMHexAESCipher::decrypt("817D336F0A5EFB547CDCC4973E31FE08", "another pass phrase"),
              std::nullopt);
}

}  // namespace

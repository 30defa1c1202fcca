/*
 * Checks the digest, hex, Base64, AES-256-CBC and random helpers against fixed values and against
 * input they must refuse. Refusal shows as an empty optional, which the tests keep apart from a
 * valid empty result. The vectors are written in hex and decoded by bytes(), so a broken hexDecode
 * also upsets the digest and AES tests.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/text/Crypto.h"

namespace {

using namespace std::string_literals;

// For well-formed constants only: value() throws on bad hex, which ends the test instead of
// comparing with garbage.
plat::Data bytes(const char* hex) {
    return plat::hexDecode(hex).value();
}

TEST(CryptoTest, DigestsMatchPublishedVectors) {
    struct Case {
        // A std::string and not a C string, so that "a\0b"s keeps all three bytes.
        std::string input;
        const char* md5;
        const char* sha256;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07",
         "72726d8818f693066ceb69afa364218b692e62ea92b385782363780f47529c21"},
        {"a\0b"s, "70350f6027bce3713f6b76473084309b",
         "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    for (const Case& c : cases) {
        // Prints the input with its NUL byte escaped, so a failing case can be recognized.
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(plat::md5Hex(c.input), c.md5);
        EXPECT_EQ(plat::sha256Hex(c.input), c.sha256);
        EXPECT_EQ(plat::md5Digest(c.input), bytes(c.md5));
        EXPECT_EQ(plat::sha256Digest(c.input), bytes(c.sha256));
    }
}

TEST(CryptoTest, HexEncodesBothCasesAndDecodesStrictly) {
    EXPECT_EQ(plat::hexEncode("\x00\x0a\xab\xff"s), "000aabff");
    EXPECT_EQ(plat::hexEncode("\x00\x0a\xab\xff"s, true), "000AABFF");
    EXPECT_EQ(plat::hexEncode(""), "");
    struct Case {
        const char* hex;
        std::optional<plat::Data> expected;
    };
    // Empty input decodes to empty data, not to nullopt. An odd length, a space at either end and
    // a 0x prefix are refused, not trimmed or skipped.
    const Case cases[] = {
        {"", ""s},
        {"0a", "\x0a"s},
        {"0A", "\x0a"s},
        {"00ffFF7f", "\x00\xff\xff\x7f"s},
        {"abc", std::nullopt},
        {"0g", std::nullopt},
        {"0a ", std::nullopt},
        {" 0a", std::nullopt},
        {"0x0a", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::hexDecode(c.hex), c.expected) << c.hex;
    std::string all;
    // Every byte value once; the counter is an int because an unsigned char would wrap at 255 and
    // never end the loop.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(plat::hexDecode(plat::hexEncode(all, true)), all);
}

TEST(CryptoTest, Base64FollowsRfc4648AndRefusesAnythingElse) {
    struct Vector {
        std::string plain;
        const char* encoded;
    };
    // The lengths run through all three padding cases. The bytes fb ff bf split into the six-bit
    // values 62, 63, 62, 63, which covers both non-alphanumeric characters: "+/+/".
    const Vector vectors[] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"},
                              {"\xfb\xff\xbf"s, "+/+/"},
                              {"\0\0"s, "AAA="}};
    for (const Vector& v : vectors) {
        EXPECT_EQ(plat::base64Encode(v.plain), v.encoded);
        EXPECT_EQ(plat::base64Decode(v.encoded), v.plain) << v.encoded;
    }
    // Missing, surplus or misplaced padding, whitespace, and the URL-safe characters - and _ are
    // all refused.
    for (const char* bad :
         {"Zg", "Zg=", "Zm9v\n", "Zm 9v", "Zm9v====", "Z===", "====", "Zg==Zg==", "Zm-_", "Zm9*"})
        EXPECT_EQ(plat::base64Decode(bad), std::nullopt) << bad;
}

TEST(CryptoTest, AesCbcMatchesTheNistVectorAndAFixedOpensslVector) {
    // NIST SP 800-38A F.2.5; with PKCS#7 the padding adds a fifth block (value from `openssl enc`).
    const auto key = bytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto iv = bytes("000102030405060708090a0b0c0d0e0f");
    const auto plain = bytes(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    // 64 bytes of plain text are four full blocks, yet the result has 80: PKCS#7 adds padding even
    // when nothing needs filling.
    const auto cipher = bytes(
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"
        "3f461796d6b0d6b2e0c2a72b4d80e644");
    EXPECT_EQ(plat::aes256CbcEncrypt(plain, key, iv), cipher);
    EXPECT_EQ(plat::aes256CbcDecrypt(cipher, key, iv), plain);

    // A SHA-256 key from a pass phrase and an all-zero IV, as `openssl enc -aes-256-cbc` wrote it.
    const auto phraseKey = plat::sha256Digest("abcdefghijklmnopqrs");
    const std::string zeroIV(16, '\0');
    // Eleven characters take five bytes of padding, so one block of 16 bytes comes out, or 32 hex
    // digits.
    EXPECT_EQ(plat::hexEncode(plat::aes256CbcEncrypt("13800000000", phraseKey, zeroIV).value(), true),
              "817D336F0A5EFB547CDCC4973E31FE08");
    // Empty text still encrypts to a whole block, made of padding alone.
    EXPECT_EQ(plat::hexEncode(plat::aes256CbcEncrypt("", phraseKey, zeroIV).value(), true),
              "06162636DE5FD10BA0BD4383EF2CA5A5");
    EXPECT_EQ(plat::aes256CbcDecrypt(bytes("817D336F0A5EFB547CDCC4973E31FE08"), phraseKey, zeroIV),
              "13800000000");
}

// Each case spoils one argument of a decryption that works in the test above.
TEST(CryptoTest, AesRefusesBadKeysLengthsAndPadding) {
    const auto key = plat::sha256Digest("abcdefghijklmnopqrs");
    const std::string iv(16, '\0');
    const auto cipher = bytes("817D336F0A5EFB547CDCC4973E31FE08");
    struct Case {
        const char* what;
        plat::Data cipher;
        plat::Data key;
        plat::Data iv;
    };
    auto flippedLastByte = cipher;
    // CBC carries no checksum, so a changed byte or a wrong key is noticed only through the
    // padding it garbles. Other values could by chance decrypt to valid padding, so new inputs
    // here need checking first.
    flippedLastByte.back() = static_cast<char>(flippedLastByte.back() ^ 0x01);
    const Case cases[] = {
        {"wrong key", cipher, plat::sha256Digest("wrong"), iv},
        {"short key", cipher, key.substr(0, 31), iv},
        {"long key", cipher, key + "x", iv},
        {"short IV", cipher, key, iv.substr(0, 15)},
        {"not whole blocks", cipher.substr(0, 15), key, iv},
        {"empty", "", key, iv},
        {"damaged padding", flippedLastByte, key, iv},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::aes256CbcDecrypt(c.cipher, c.key, c.iv), std::nullopt) << c.what;
    // A 16-byte key would suit AES-128, but encryption accepts 32 bytes only and does not stretch
    // it.
    EXPECT_EQ(plat::aes256CbcEncrypt("x", key.substr(0, 16), iv), std::nullopt);
    EXPECT_EQ(plat::aes256CbcEncrypt("x", key, ""), std::nullopt);
}

TEST(CryptoTest, RandomBytesHaveTheAskedLengthAndDiffer) {
    const auto a = plat::randomBytes(32);
    const auto b = plat::randomBytes(32);
    // Must stop the test on failure, since both optionals are dereferenced below.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    // Two equal runs of 32 random bytes are too unlikely to make this check flaky.
    EXPECT_NE(*a, *b);
    // Asking for nothing succeeds with empty data; it is not a failure.
    EXPECT_EQ(plat::randomBytes(0), ""s);
}

}  // namespace

/*
 * Checks the text helpers: hex encoding and decoding, MD5, comparisons that ignore case, and
 * cutting a text at the at sign. Encoding and decoding are tested as a pair over the 256 byte
 * values, then decoding alone on malformed text. The helpers are free functions without a fixture,
 * so the tests can run in any order.
 */
#include "module/common/StringHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringHelpersTest, HexFormRoundTripsEveryByte) {
    std::string all;
    // The counter is an int because an eight-bit one would wrap before reaching 256 and the loop
    // would not end.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string hex = stringFromHexData(all);
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    EXPECT_EQ(hex.substr(504), "FCFDFEFF");  // upper case, no separators
    EXPECT_EQ(dataFromHexString(hex), all);
    EXPECT_EQ(stringFromHexData(""), "");
}

TEST(StringHelpersTest, HexTextReadsPairsOfEitherCase) {
    struct Case {
        const char* name;
        std::string text;
        std::string bytes;
    };
    // Text is read two characters at a time, and a pair stops at its first non-hex character: "4g"
    // gives 4, "g4" gives 0. In "abc" the leftover "c" becomes 0x0c. The zero byte needs the
    // counted constructor, since a "\0" literal would make an empty string.
    const Case cases[] = {
        {"lower case", "0a", "\x0a"},
        {"upper case", "0A", "\x0a"},
        {"mixed", "aBcD", "\xab\xcd"},
        {"odd length ends with a byte of its own", "abc", std::string("\xab\x0c")},
        {"single character", "f", "\x0f"},
        {"empty", "", ""},
        {"pair cut at a non-hex character", "4g", "\x04"},
        {"pair beginning with a non-hex character", "g4", std::string(1, '\0')},
        {"bytes beyond ASCII", "\xff\xfe", std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dataFromHexString(c.text), c.bytes);
    }
}

TEST(StringHelpersTest, Md5OfUtf8Bytes) {
    EXPECT_EQ(md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(md5("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
}

TEST(StringHelpersTest, ComparisonsIgnoreCase) {
    struct Case {
        const char* text;
        const char* other;
        bool equal;
        bool contains;
    };
    // An empty search text is never found, not even in an empty text, although two empty texts are
    // equal.
    const Case cases[] = {
        {"Velmora", "velMORA", true, true},
        {"Velmora-Free", "mora-f", false, true},
        {"Velmora", "Velmoras", false, false},
        {"中文Wi-Fi", "wi-fi", false, true},
        {"中文", "中文", true, true},
        {"abc", "", false, false},
        {"", "", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.other);
        EXPECT_EQ(isEqualIgnoreCase(c.text, c.other), c.equal);
        EXPECT_EQ(containsStringIngoreCase(c.text, c.other), c.contains);
    }
}

TEST(StringHelpersTest, TextBeforeTheAtSign) {
    EXPECT_EQ(stringByExtractingAtSign("13800000000@velmora"), "13800000000");
    // The cut is made at the first at sign, so later ones go with the rest.
    EXPECT_EQ(stringByExtractingAtSign("a@b@c"), "a");
    EXPECT_EQ(stringByExtractingAtSign("plain"), "plain");
    EXPECT_EQ(stringByExtractingAtSign("@x"), "");
}

}  // namespace

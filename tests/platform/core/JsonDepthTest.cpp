/*
 * Checks the scan that limits nesting depth and number of values in JSON text, and the parser that
 * applies it. The scan works on raw text and accepts unfinished or malformed input, since it
 * judges size and not syntax. The parser reports the two outcomes apart: a discarded result for
 * text it cannot use, and a flag for whether the limits were kept.
 */
#include "platform/core/JsonDepth.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonDepthTest, CountsOnlyTheBracketsOutsideStrings) {
    struct Case {
        const char* what;
        std::string text;
        int maxDepth;
        bool within;
    };
    // Rows are chosen so that a miscount flips the answer. In the escaped backslash row the string
    // ends after two backslashes, so the brackets behind it reach depth 3 against a limit of 2.
    // With stray closers, a count that fell to -4 would end at -2 and pass; held at zero it
    // reaches 2 and fails the limit of 1.
    const Case cases[] = {
        {"scalar", "\"text\"", 0, true},
        {"flat object", R"({"a":1,"b":[]})", 2, true},
        {"one level too deep", R"({"a":[{}]})", 2, false},
        {"siblings do not add up", "[[],[],{},[{}]]", 3, true},
        {"brackets inside a string", R"(["[[[[{{{{"])", 1, true},
        {"escaped quote keeps the string open", R"(["\"[[[["])", 1, true},
        {"escaped backslash ends the string", R"(["\\",[[]]])", 2, false},
        {"stray closers do not go below zero", "]]]][[", 1, false},
        {"unterminated text", "[[[", 3, true},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::jsonNestingWithin(c.text, c.maxDepth), c.within) << c.what;
}

TEST(JsonDepthTest, CountsEveryValueButMemberNames) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t values;
    };
    // Containers count as values themselves: the "nested" row has two objects, one array and three
    // scalars, which makes 6.
    const Case cases[] = {
        {"scalar", "12345", 1},
        {"empty objects in an array", "[{},{},{}]", 4},
        {"member names are not values", R"({"a":1,"b":"x"})", 3},
        {"nested", R"({"a":{"b":[true,null,-1.5e3]}})", 6},
        {"brackets, commas and colons in strings", R"(["a,b:{[","c"])", 3},
        {"escaped quote inside a name", R"({"a\"":[1, 2]})", 4},
        {"white space between values", " [ 1 ,\n\t2 ,\r3 ] ", 4},
        {"names after nested values", R"({"a":[{"b":1}],"c":"d"})", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(plat::jsonNestingWithin(c.text, plat::kMaxJsonDepth, c.values));
        // Passing at the exact count and failing at one less pins the count from both sides.
        EXPECT_FALSE(plat::jsonNestingWithin(c.text, plat::kMaxJsonDepth, c.values - 1));
    }
}

TEST(JsonDepthTest, ParsesOnlyTextWithinTheLimits) {
    bool within = false;
    EXPECT_EQ(plat::parseJsonWithin(R"({"a":[1,2]})", &within), plat::Json::parse(R"({"a":[1,2]})"));
    EXPECT_TRUE(within);
    // Broken text within the limits: the result is discarded, yet the flag stays true.
    EXPECT_TRUE(plat::parseJsonWithin("[1,", &within).is_discarded());
    EXPECT_TRUE(within);
    // The brackets below are balanced, so only the depth can be the reason for refusal.
    const int deep = plat::kMaxJsonDepth + 1;
    EXPECT_TRUE(
        plat::parseJsonWithin(std::string(deep, '[') + std::string(deep, ']'), &within).is_discarded());
    EXPECT_FALSE(within);
}

}  // namespace

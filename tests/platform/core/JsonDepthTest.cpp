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

}  // namespace

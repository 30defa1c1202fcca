/*
 * These tests fix how loose text turns into an integer, a double or a boolean. The conversions
 * skip leading blanks, read as far as the text makes sense and ignore the rest, so text without a
 * usable start gives 0 or false, not an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/text/TextValue.h"

namespace {

// Values beyond 64 bits stop at the nearest limit and do not wrap around. "12.9" is cut at the
// point to 12, and "- 5" gives 0 because a blank separates sign and digit.
TEST(TextValueTest, IntegerValueReadsLeadingNumber) {
    struct Case {
        const char* text;
        std::int64_t expected;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {"  -17xyz", -17},
        {"+8", 8},
        {"\n\t 100", 100},
        {"12.9", 12},
        {"- 5", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::integerValue(c.text), c.expected) << '"' << c.text << '"';
}

// The decimal point is a dot in any locale, so "1,5" stops at the comma and gives 1. "1e" has no
// exponent digits and falls back to 1, and "0x10" stops after its leading 0.
TEST(TextValueTest, DoubleValueReadsLeadingNumberWhateverTheLocale) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0.0},   {"x1", 0.0}, {"3.25", 3.25}, {" -0.5kg", -0.5}, {"+2e3", 2000.0}, {"1e", 1.0},
        {".5", 0.5}, {"7.", 7.0}, {"1,5", 1.0},   {"0x10", 0.0},     {"1e-400", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(plat::doubleValue(c.text), c.expected) << '"' << c.text << '"';
    // Too large a number overflows to infinity, while 1e-400 in the table is too small and becomes
    // 0.
    EXPECT_TRUE(std::isinf(plat::doubleValue("1e400")));
    EXPECT_LT(plat::doubleValue("-1e400"), 0.0);
}

// The rows fit one rule: skip blanks, a sign and zeros, then look at the next character. "+0009"
// reaches 9 and is true; "000" reaches the end and is false; "no" and "x" begin with a letter that
// does not count as yes.
TEST(TextValueTest, BoolValueFollowsThePlatformRule) {
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"", false},   {"true", true},   {"True", true}, {"YES", true},  {"y", true},
        {"1", true},   {"0", false},     {"007", true},  {"000", false}, {"-1", true},
        {"  t", true}, {"false", false}, {"no", false},  {"x", false},   {"+0009", true},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::boolValue(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace

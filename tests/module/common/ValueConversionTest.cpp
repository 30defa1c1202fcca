/*
 * Checks how a single JSON value becomes a double, a 64-bit integer, a text, a boolean or a date.
 * One table sends each sample through the first four conversions, the boolean twice with opposite
 * defaults; dates have a test of their own because they depend on the time zone. The conversions
 * do not share one reading of a text: the same characters may give different numbers as a double
 * and as an integer.
 */
#include "module/common/ValueConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "tests/support/EnvGuard.h"

namespace {

using plat::Json;

// Both ends of the integer range are expected results: a number too large in either direction is
// clamped to them instead of wrapping.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Each value through every conversion: numbers and texts convert, every other kind gives 0, nothing or
// the caller's default.
TEST(ValueConversionTest, EveryKindOfValueConvertsByTheTable) {
    struct Case {
        const char* name;
        Json value;
        double doubleValue;
        std::int64_t intValue;
        std::optional<std::string> stringValue;
        bool boolWhenDefaultYes;
        bool boolWhenDefaultNo;
    };
    // "  -3.5e2x" shows the readings side by side: the double takes the exponent and gives -350,
    // while the integer stops at the point and gives -3. A text's boolean is not its number
    // either: "yes" is 0 as a number and still true. Where the last two columns differ, the
    // default was returned.
    const Case cases[] = {
        {"integer", 42, 42, 42, "42", true, true},
        {"negative integer", -7, -7, -7, "-7", true, true},
        {"zero", 0, 0, 0, "0", false, false},
        {"fraction truncates toward zero", 42.9, 42.9, 42, "42.9", true, true},
        {"negative fraction truncates toward zero", -42.9, -42.9, -42, "-42.9", true, true},
        {"whole double as plain decimal", 3.0, 3, 3, "3", true, true},
        {"half is true", 0.5, 0.5, 0, "0.5", true, true},
        {"huge double saturates", 1e30, 1e30, kMax, "1e+30", true, true},
        {"huge negative double saturates", -1e30, -1e30, kMin, "-1e+30", true, true},
        {"unsigned beyond the signed range saturates", Json(std::uint64_t{18446744073709551615ULL}),
         18446744073709551615.0, kMax, "18446744073709551615", true, true},
        {"true", true, 1, 1, "1", true, true},
        {"false", false, 0, 0, "0", false, false},
        {"numeric text", "42", 42, 42, "42", true, true},
        {"leading number of a text", "12abc", 12, 12, "12abc", true, true},
        {"text without a number", "abc", 0, 0, "abc", false, false},
        {"blanks, sign, fraction and exponent", "  -3.5e2x", -350, -3, "  -3.5e2x", true, true},
        {"integer read of a fractional text", "7.99", 7.99, 7, "7.99", true, true},
        {"text beyond the integer range saturates", "99999999999999999999", 1e20, kMax,
         "99999999999999999999", true, true},
        {"yes", "yes", 0, 0, "yes", true, true},
        {"no", "no", 0, 0, "no", false, false},
        {"True", "True", 0, 0, "True", true, true},
        {"false text", "false", 0, 0, "false", false, false},
        {"signed zeros then a digit", " +007", 7, 7, " +007", true, true},
        {"minus zero", "-0", 0, 0, "-0", false, false},
        {"empty text", "", 0, 0, "", false, false},
        {"null", nullptr, 0, 0, std::nullopt, true, false},
        {"object", Json::object({{"a", 1}}), 0, 0, std::nullopt, true, false},
        {"array", Json::array({1}), 0, 0, std::nullopt, true, false},
        {"binary", Json::binary({1, 2}), 0, 0, std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(getDoubleValue(c.value), c.doubleValue);
        EXPECT_EQ(getIntValue(c.value), c.intValue);
        EXPECT_EQ(getStringValue(c.value), c.stringValue);
        EXPECT_EQ(getBoolValue(c.value, true), c.boolWhenDefaultYes);
        EXPECT_EQ(getBoolValue(c.value, false), c.boolWhenDefaultNo);
    }
}

// A date needs the full form with time, milliseconds and offset; a day alone gives nothing.
// 08:30:00.250 at +0800 is 00:30:00.250 UTC, hence 1456792200.25, so the fraction of a second must
// survive.
TEST(ValueConversionTest, DateValueReadsOnlyStandardText) {
    vtest::EnvGuard env;
    env.set("TZ", "<+08>-8");
    EXPECT_EQ(getDateValue(Json("2016-03-01T08:30:00.250+0800")), plat::Date(1456792200.25));
    EXPECT_EQ(getDateValue(Json(1456792200)), std::nullopt);  // a number's decimal text does not parse
    EXPECT_EQ(getDateValue(Json("2016-03-01")), std::nullopt);
    EXPECT_EQ(getDateValue(Json(nullptr)), std::nullopt);
    EXPECT_EQ(getDateValue(Json::object()), std::nullopt);
}

}  // namespace

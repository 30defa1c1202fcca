/*
 * Turns JSON values into numbers, texts, dates and booleans. Each getter tests the kinds it can
 * convert in turn and ends in a fallback for the rest. Dates are read from the result of
 * getStringValue, so a number's text is tried as a date too.
 */
#include "module/common/ValueConversion.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "module/common/DateFormatting.h"
#include "platform/text/TextValue.h"

namespace {

// Clamps before the cast, because casting a double outside the integer's range is undefined. So
// 1e19 gives the largest integer, -2.7 gives -2, and NaN gives 0.
std::int64_t truncatedInteger(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
    // Strict, unlike the upper bound, because -2^63 itself still fits.
    if (value < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::string decimalText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Writes the shortest text that reads back as the same double, so 0.1 gives "0.1"; this takes
    // at most 24 characters.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

}  // namespace

double getDoubleValue(const plat::Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return plat::doubleValue(value.get_ref<const std::string&>());
    return 0.0;
}

std::int64_t getIntValue(const plat::Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // is_number_integer also holds for unsigned numbers, which are kept back for the clamp below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        // 9223372036854775808 is one too many for the signed type and becomes 9223372036854775807
        // instead of turning negative.
        return u > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) return truncatedInteger(value.get<double>());
    if (value.is_string()) return plat::integerValue(value.get_ref<const std::string&>());
    return 0;
}

std::optional<std::string> getStringValue(const plat::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return std::string(value.get<bool>() ? "1" : "0");
    // Tested before the signed case so that a value above the signed maximum keeps its digits.
    if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    if (value.is_number_float()) return decimalText(value.get<double>());
    return std::nullopt;
}

std::optional<plat::Date> getDateValue(const plat::Json& value) {
    auto text = getStringValue(value);
    if (!text) return std::nullopt;
    return dateFromStandardString(*text);
}

bool getBoolValue(const plat::Json& value, bool defaultValue) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return getDoubleValue(value) != 0.0;
    if (value.is_string()) return plat::boolValue(value.get_ref<const std::string&>());
    return defaultValue;
}

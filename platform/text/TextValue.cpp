/*
 * Reads an integer, a double or a boolean from the start of a text and ignores whatever follows
 * the part it understood. There is no error result: "abc" and "0" both give 0 or false, so a
 * caller who must tell them apart has to check the text itself. The readers share skipBlanks and
 * keep no state.
 */
#include "platform/text/TextValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace plat {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t skipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return i;
}

}  // namespace

std::int64_t integerValue(std::string_view text) {
    std::size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate as a negative number so that INT64_MIN is reachable.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // The division truncates toward zero, which makes this test exact. With value at
        // -922337203685477580, digit 8 passes and reaches INT64_MIN, while digit 9 gives the limit
        // -922337203685477579 and saturates.
        if (value < (kMin + digit) / 10) {
            value = kMin;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    // INT64_MIN has no positive counterpart, so negating it would overflow.
    if (value == kMin) return std::numeric_limits<std::int64_t>::max();
    return -value;
}

double doubleValue(std::string_view text) {
    std::size_t start = skipBlanks(text);
    std::size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    // Digits on either side of the point count, so "5." and ".5" are numbers, but "-." is not.
    if (digits == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        // An exponent counts only with a digit in it: "3em" reads as 3.
        if (e < text.size() && text[e] >= '0' && text[e] <= '9') {
            while (e < text.size() && text[e] >= '0' && text[e] <= '9') ++e;
            i = e;
        }
    }
    // from_chars ignores the locale and takes no leading "+".
    std::size_t begin = start + (text[start] == '+' ? 1 : 0);
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data() + begin, text.data() + i, value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        std::string_view number = text.substr(start, i - start);
        auto e = number.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        bool negative = number.front() == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return value;
}

// "-007" is true because the scan stops at 7; "0.5" is false because it stops at the point.
bool boolValue(std::string_view text) {
    std::size_t i = skipBlanks(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i >= text.size()) return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace plat

#pragma once

#include <cstdint>
#include <string_view>

// How the platform reads numbers and booleans out of text, shared by every reader of outside data.
namespace plat {

// Optional leading blanks and sign, then decimal digits; 0 when there are none. Saturates at the
// limits of a 64-bit integer instead of overflowing.
std::int64_t integerValue(std::string_view text);
// Optional leading blanks, then a decimal number with optional fraction and exponent; 0 when there
// is none. Values out of range saturate to +-infinity or 0.
double doubleValue(std::string_view text);
// After leading blanks, an optional sign and leading zeros: true when the text begins with "Y", "y",
// "T", "t" or a digit 1 to 9.
bool boolValue(std::string_view text);

}  // namespace plat

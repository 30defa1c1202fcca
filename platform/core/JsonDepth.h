#pragma once

#include <cstddef>
#include <string_view>

#include "platform/core/Json.h"

namespace plat {

// Copying, comparing or writing a parsed JSON value recurses once per level of nesting, so a text of
// a few kilobytes of brackets would exhaust the stack. Text from outside is refused beyond a depth no
// real answer or file reaches.
inline constexpr int kMaxJsonDepth = 512;

// A parsed value costs tens of bytes whatever its text: `[{},{},...]` grows twenty-fold. Text from
// outside holds at most this many values (arrays, objects, numbers, literals and strings other than
// member names). The largest answer, the hotspot directory, holds about 16 values a hotspot: this is
// room for some 32,000 hotspots, and the worst text within it parses into some 40 MB.
inline constexpr std::size_t kMaxJsonValues = std::size_t{1} << 19;

// Text larger than this is parsed by parseJsonWithin one at a time in the process.
inline constexpr std::size_t kLargeJsonBytes = std::size_t{256} << 10;

// Whether the arrays and objects of JSON text nest at most `maxDepth` deep and the text holds at most
// `maxValues` values (brackets inside strings do not count). The text need not be valid JSON.
bool jsonNestingWithin(std::string_view text, int maxDepth = kMaxJsonDepth,
                       std::size_t maxValues = kMaxJsonValues);

// JSON text from outside, parsed when jsonNestingWithin allows it; a discarded value otherwise
// (`withinLimits` then false) and when it does not parse. Several large answers never inflate at once.
Json parseJsonWithin(std::string_view text, bool* withinLimits = nullptr);

}  // namespace plat

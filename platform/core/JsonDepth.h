#pragma once

#include <string_view>

namespace plat {

// Copying, comparing or writing a parsed JSON value recurses once per level of nesting, so a text of
// a few kilobytes of brackets would exhaust the stack. Text from outside is refused beyond a depth no
// real answer or file reaches.
inline constexpr int kMaxJsonDepth = 512;

// Whether the arrays and objects of JSON text nest at most `maxDepth` deep (brackets inside strings do
// not count). The text need not be valid JSON.
bool jsonNestingWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

}  // namespace plat
